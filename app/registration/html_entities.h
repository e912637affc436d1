// HTML character references in texts some OFDs and registers hand back
// (an OFD name arriving as "ООО &quot;Такском&quot;").
#pragma once

#include <string>

namespace ts::app {

// Named references of the common set ("&quot;", "&amp;", "&laquo;", ...) and
// numeric ones ("&#34;", "&#x22;") become their characters; a reference that
// is unknown or not closed by ";" stays as written. Code points that cannot
// be characters (0, surrogates, beyond U+10FFFF) become U+FFFD.
std::string decodeHtmlEntities(const std::string& text);

}  // namespace ts::app

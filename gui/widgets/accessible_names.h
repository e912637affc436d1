// Accessible names: every control reads like the window, so screen readers
// and the programs that drive the window find it by what the user sees.
#pragma once

#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace ts::gui {

// The words of a caption: without leading symbols and a trailing colon
// ("🔽 Свернуть" → "Свернуть", "ИНН:" → "ИНН", "↻" → "").
QString captionWords(const QString& caption);

// `control` takes `label`'s caption as its name ("ИНН:" names the edit
// "ИНН") and becomes the label's buddy.
void nameAfterLabel(QLabel* label, QWidget* control);

// A button whose caption is or begins with a symbol is named by the words of
// its caption, or by its tooltip when it has none. Other buttons need
// nothing: they read their caption, whatever it becomes.
void nameSymbolButton(QAbstractButton* button);

}  // namespace ts::gui

// The OFD client's error values. Each sentinel carries its own kind, so a
// caller can still recognise it after any amount of context was wrapped around
// it: `err.is(ts::kKindCRCMismatch)` (the kinds are in common/error_kinds.h).
#pragma once

#include <string>

#include "common/error.h"
#include "common/error_kinds.h"

namespace ts::ofd {

inline const Error ErrInvalidFNNumber{"ofdclient: invalid FN number (must be 16 digits)", kKindInvalidFNNumber};
inline const Error ErrInvalidFFDVersion{"ofdclient: invalid FFD version", kKindInvalidFFDVersion};
inline const Error ErrConnectionFailed{"ofdclient: connection to OFD failed", kKindConnectionFailed};
inline const Error ErrCRCMismatch{"ofdclient: CRC mismatch in response", kKindCRCMismatch};
inline const Error ErrNoContainer{"ofdclient: response contains no container", kKindNoContainer};
inline const Error ErrEmptyContainer{"ofdclient: container is empty", kKindEmptyContainer};

// The context's own errors, returned unwrapped when a send is abandoned.
inline const Error ErrContextCanceled{"context canceled", kKindContextCanceled};
inline const Error ErrDeadlineExceeded{"context deadline exceeded", kKindDeadlineExceeded};

// "sentinel: detail" keeping the sentinel's kind (the detail is plain text,
// not an error whose kind should win).
inline Error withDetail(const Error& sentinel, const std::string& detail) {
    return Error(sentinel.message() + ": " + detail, sentinel.kind());
}

}  // namespace ts::ofd

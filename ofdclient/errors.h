// The OFD client's error values. Each sentinel carries its own kind, so a
// caller can still recognise it after any amount of context was wrapped around
// it: `err.is(ts::ofd::kKindCRCMismatch)`.
#pragma once

#include <string>

#include "common/error.h"

namespace ts::ofd {

// Kinds start at 2000 so they never collide with the device layer's kinds.
enum ErrorKind : int {
    kKindInvalidFNNumber = 2001,
    kKindInvalidFFDVersion,
    kKindConnectionFailed,
    kKindCRCMismatch,
    kKindNoContainer,
    kKindEmptyContainer,
    kKindTooLarge,          // body or container beyond the 16-bit size field
    kKindBadContainer,      // a received container breaks the container rules
    kKindMessageTooShort,
    kKindContextCanceled,
    kKindDeadlineExceeded,
    kKindTimeout,           // the transport's own time limit passed
};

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

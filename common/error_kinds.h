// Every kind an Error can be tagged with, so a caller can still recognise an
// error after context was wrapped around it: `err.is(ts::kFileMissing)`.
//
// Numbering: 0 is an untagged error and never matches Error::is. Each layer
// has its own range and adds its kinds at the end of it:
//   100-999    common/     (files)
//   1000-1999  driver/     (the link 1001+, opening a serial port 1101+)
//   2000-2999  ofdclient/  (the OFD protocol and transport)
//   3000-3999  app/        (profiles 3101+)
//   4000-4999  cli/        (what the command line turns into exit codes)
// The numbers are never stored or shown; a kind only has to differ from every
// other kind.
#pragma once

namespace ts {

enum ErrorKind : int {
    kUntagged = 0,

    // common/files.h
    kFileMissing = 101,  // the file does not exist
    kFileTooLarge,       // larger than the caller's limit
    kFileNotRegular,     // a folder, FIFO or device where a regular file is wanted

    // driver/: a device that fell silent; it may have executed the command,
    // so the link must not send it again.
    kErrorNoAnswer = 1001,
    // An answer that outgrew the link's limit. The device was answering, so
    // it had the command: the link does not send it again.
    kErrorAnswerTooLong = 1002,
    // A command that never left: the encoding failed, the TCP connection
    // could not be made, the serial frame could not be written.
    kErrorNotSent = 1003,
    // A command that went out and whose answer did not arrive whole (the
    // connection closed or timed out, the port failed while reading) or could
    // not be read: the device may have carried it out.
    kErrorAnswerLost = 1004,
    // The device answered with an error (<ERROR No='..'/>): it refused the
    // command, or says that a step of it failed.
    kErrorDeviceAnswer = 1005,
    // A serial port that cannot be opened.
    kErrorPortAccessDenied = 1101,
    kErrorPortBusy = 1102,

    // ofdclient/errors.h
    kKindInvalidFNNumber = 2001,
    kKindInvalidFFDVersion,
    kKindConnectionFailed,
    kKindCRCMismatch,
    kKindNoContainer,
    kKindEmptyContainer,
    kKindTooLarge,      // body or container beyond the 16-bit size field
    kKindBadContainer,  // a received container breaks the container rules
    kKindMessageTooShort,
    kKindContextCanceled,
    kKindDeadlineExceeded,
    kKindTimeout,  // the transport's own time limit passed

    // app/: a well-formed time that a profile's time cannot hold (a moment
    // outside the years 1678 to 2262, or finer than a nanosecond).
    kTimeNotRepresentable = 3101,

    // cli/: a target that cannot be used. Nothing was sent, so it is wrong
    // usage, not a failure of the link.
    kTargetRefused = 4001,
    // A fiscal command whose answer was lost and whose register could not be
    // asked afterwards: the command line exits kExitUncertain.
    kDocumentUncertain = 4002,
};

}  // namespace ts

// Closing a listening socket does not wake a thread blocked in accept() on
// Linux; shutting it down does. Used by every blocking accept loop here.
#pragma once

#include <asio.hpp>

#ifndef _WIN32
#include <sys/socket.h>
#endif

namespace ts::sim {

inline void closeAcceptor(asio::ip::tcp::acceptor& acceptor) {
#ifndef _WIN32
    if (acceptor.is_open()) ::shutdown(acceptor.native_handle(), SHUT_RDWR);
#endif
    asio::error_code ignored;
    acceptor.close(ignored);
}

}  // namespace ts::sim

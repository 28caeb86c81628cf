/*
 * Checks the descriptor's file type with fstat before asking for SO_ACCEPTCONN, so a non-socket or
 * closed descriptor never reaches the socket query.
 */
#include "platform/listening_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>

namespace zelto::platform {

bool IsListeningSocket(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
  int listening = 0;
  socklen_t length = sizeof listening;
  if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0) return false;
  return listening != 0;
}

}  // namespace zelto::platform

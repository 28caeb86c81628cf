/* The floor for a CGI request: a program that writes a fixed answer and exits. The benchmark
 * compiles it with the bytes the search server's About command writes, so that both programs
 * send the same answer through the same web server. The bytes come from a generated header that
 * defines kAnswer (unsigned char array) and kAnswerLength. */
#include <unistd.h>

#include "minimal_cgi_bytes.h"

int main(void) {
  unsigned long done = 0;
  while (done < kAnswerLength) {
    ssize_t n = write(1, kAnswer + done, kAnswerLength - done);
    if (n <= 0) break;
    done += (unsigned long)n;
  }
  return 0;
}

// Stands in for the console's menu program: says how it was started.
#include <cstdio>
#include <unistd.h>

int main(int, char** argv) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  printf("menu argv0=%s cwd=%s\n", argv[0], cwd);
  return 7;
}

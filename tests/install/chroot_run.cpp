// chroot_run ROOT DIR PROGRAM [ARGUMENT...]: runs PROGRAM with ROOT as its root directory and DIR
// (inside ROOT) as its working directory, as a sysop's chroot would. It first takes a mount
// namespace of its own and mounts /proc inside ROOT there, so the mount dies with the program and
// nothing is left mounted on the machine. Needs root. A foreign program runs under the kernel's
// qemu-user binfmt handler, which must have been registered with flag F to work inside ROOT.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int fail(const char* step, const std::string& what) {
  std::fprintf(stderr, "chroot_run: %s %s: %s\n", step, what.c_str(), std::strerror(errno));
  return 125;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: chroot_run ROOT DIR PROGRAM [ARGUMENT...]\n");
    return 125;
  }
  const std::string root = argv[1];
  if (unshare(CLONE_NEWNS) != 0) {
    return fail("unshare", "the mount namespace");
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return fail("make private", "/");
  }
  if (mount("proc", (root + "/proc").c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) !=
      0) {
    return fail("mount", root + "/proc");
  }
  if (chroot(root.c_str()) != 0) {
    return fail("chroot", root);
  }
  if (chdir(argv[2]) != 0) {
    return fail("chdir", argv[2]);
  }
  execv(argv[3], argv + 3);
  return fail("exec", argv[3]);
}

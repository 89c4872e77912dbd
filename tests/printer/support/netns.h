#pragma once
// Two network namespaces joined by a veth pair, made and removed by a test,
// so that multicast searches never leave the machine.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace quorvane::testing {

class NetnsPair {
 public:
  // Namespace "scan" holds 10.213.0.1 with a multicast route; namespace "peer"
  // holds 10.213.0.2, .3 and .4.
  NetnsPair() {
    const std::string tag = std::to_string(::getpid() % 100000);
    scan_ = "qv_scan_" + tag;
    peer_ = "qv_peer_" + tag;
    const std::string va = "qvs" + tag, vb = "qvp" + tag;
    const std::vector<std::string> steps = {
        "ip netns add " + scan_,
        "ip netns add " + peer_,
        "ip link add " + va + " netns " + scan_ + " type veth peer name " + vb + " netns " + peer_,
        "ip -n " + scan_ + " addr add 10.213.0.1/24 dev " + va,
        "ip -n " + scan_ + " link set " + va + " up",
        "ip -n " + scan_ + " link set lo up",
        "ip -n " + scan_ + " route add 224.0.0.0/4 dev " + va,
        "ip -n " + peer_ + " addr add 10.213.0.2/24 dev " + vb,
        "ip -n " + peer_ + " addr add 10.213.0.3/24 dev " + vb,
        "ip -n " + peer_ + " addr add 10.213.0.4/24 dev " + vb,
        "ip -n " + peer_ + " link set " + vb + " up",
        "ip -n " + peer_ + " link set lo up",
    };
    for (const auto& s : steps) {
      if (std::system((s + " 2>/dev/null").c_str()) != 0) {
        failed_step_ = s;
        return;
      }
    }
    ok_ = true;
  }
  ~NetnsPair() {
    std::system(("ip netns del " + scan_ + " 2>/dev/null").c_str());
    std::system(("ip netns del " + peer_ + " 2>/dev/null").c_str());
  }

  bool ok() const { return ok_; }
  const std::string& failed_step() const { return failed_step_; }

  // Moves the calling thread (and threads it creates later) into a namespace.
  static bool enter(const std::string& name) {
    int fd = ::open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return entered;
  }
  const std::string& scan_ns() const { return scan_; }
  const std::string& peer_ns() const { return peer_; }

 private:
  std::string scan_, peer_, failed_step_;
  bool ok_ = false;
};

}  // namespace quorvane::testing

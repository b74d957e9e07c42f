// AutoDel beside a real mailer: Debian's binkd serves the hub's outbound
// (the directory DLWard works on) and a second binkd plays the downlink,
// each with its own outbound, over loopback. While AutoDel holds a node's
// busy flag, binkd must refuse that node's session; while binkd holds a
// session with a node, AutoDel must leave that node alone and go on with the
// next. Without binkd the tests are skipped.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/hub_fixture.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

std::string BinkdPath() {
  for (const char* path : {"/usr/sbin/binkd", "/usr/bin/binkd", "/usr/local/sbin/binkd"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

// A loopback port nobody listens on at the moment.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0: the kernel picks a free port, which getsockname tells.
  const bool bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  socklen_t size = sizeof address;
  if (bound) getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  close(s);
  return bound ? ntohs(address.sin_port) : 0;
}

bool Listening(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return connected;
}

// Starts a program with its output in `output`; the caller waits for it.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const fs::path& workingDir, const fs::path& output) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, 1);
  dup2(out, 2);
  if (chdir(workingDir.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

int WaitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One binkd: its address, its port, its own outbound, inbound and log.
struct Binkd {
  std::string address;
  int port = 0;
  fs::path home;
  fs::path outbound;
  pid_t server = -1;

  fs::path Config() const { return home / "binkd.cfg"; }
  fs::path Log() const { return home / "binkd.log"; }
};

void WriteBinkdConfig(const Binkd& self, const Binkd& link, const std::string& linkOptions) {
  for (const char* sub : {"in", "tmp"}) fs::create_directories(self.home / sub);
  fs::create_directories(self.outbound);
  const std::string home = self.home.string();
  WriteFile(self.Config(),
            "domain fidonet " + self.outbound.string() + " 2\naddress " + self.address +
                "@fidonet\nsysname \"Test\"\nsysop \"Sysop\"\nlocation \"Loopback\"\n"
                "nodeinfo 115200,TCP,BINKP\nlisten 127.0.0.1\niport " +
                std::to_string(self.port) + "\nlog " + home + "/binkd.log\nloglevel 6\n" +
                "pid-file " + home + "/binkd.pid\ninbound " + home + "/in\ninbound-nonsecure " +
                home + "/in\ntemp-inbound " + home + "/tmp\nnode " + link.address + "@fidonet " +
                linkOptions + " 127.0.0.1:" + std::to_string(link.port) + " -\n");
}

class BinkdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    binkd = BinkdPath();
    if (binkd.empty()) GTEST_SKIP() << "binkd is not installed";
    hub = {"2:240/1", FreePort(), dir / "hub", fido.out()};
    downlink = {"2:240/100", FreePort(), dir / "downlink", dir / "downlink" / "out"};
    // The hub sends slowly, so a session lasts while DLWard runs.
    WriteBinkdConfig(hub, downlink, "-bw 20k");
    WriteBinkdConfig(downlink, hub, "");
    test::ConfigLayout layout;
    layout.addresses = {{"2:240/1.0"}};
    for (int node : {100, 101}) {
      test::NodeLayout paused;
      paused.address = "2:240/" + std::to_string(node) + ".0";
      paused.passiveAfterDays = 10;
      paused.passive = true;
      paused.name = "Paused " + std::to_string(node);
      layout.nodes.push_back(paused);
    }
    test::WriteConfiguration(fido, layout);
  }

  void TearDown() override {
    if (hub.server > 0) {
      kill(hub.server, SIGTERM);
      WaitFor(hub.server);
    }
  }

  // Mail for node 2:240/<node> 60 days old, paused with the dummy attach
  // that was never collected: AutoDel deletes it. Flow-file lines name
  // host paths, which both programs read.
  void DueMail(int node, std::size_t bundleSize) {
    char base[16];
    std::snprintf(base, sizeof base, "00f0%04x", node);
    std::string flow;
    for (const char* day : {".MO0", ".TU0"}) {  // the day code in capitals names a bundle
      std::string bundle(bundleSize, 'x');
      bundle.replace(0, 4, "PK\x03\x04");
      bundle[12] = 0x21;  // 1 January 2000
      bundle[13] = 0x28;
      WriteFile(fido.out() / (base + std::string(day)), bundle);
      flow += "^" + (fido.out() / (base + std::string(day))).string() + "\n";
    }
    WriteFile(fido.out() / (std::string(base) + ".hlo"), flow + "C:\\DLWARD\\DLWARD.DMY\n");
  }

  std::vector<std::string> DlwardEnvironment() const {
    return {"PATH=/usr/bin:/bin", "TZ=UTC", "FE=C:\\FE", "DLWARD_DRIVES=C=" + fido.drive.string()};
  }

  void StartHubServer() {
    hub.server = Spawn({binkd, "-s", hub.Config().string()}, {"PATH=/usr/bin:/bin"}, hub.home,
                       hub.home / "server.out");
    for (int i = 0; i < 100 && !Listening(hub.port); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // The downlink calls the hub once and hangs up when the session ends.
  pid_t StartPoll() {
    return Spawn({binkd, "-p", "-P", hub.address, downlink.Config().string()},
                 {"PATH=/usr/bin:/bin"}, downlink.home, downlink.home / "poll.out");
  }

  std::string binkd;
  test::TempDir dir;
  const test::Hub fido = test::MakeHub(dir / "c");  // the hub DLWard works on
  Binkd hub;
  Binkd downlink;
};

// Stops DLWard the moment the busy flag of node 100 appears (written whole
// under another name, then renamed): the flag lives while it deletes,
// which takes a while with many files named.
bool StopWhileHoldingFlag(pid_t dlward, int watch) {
  char events[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, 100) != 1) continue;
    const ssize_t got = read(watch, events, sizeof events);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && std::strcmp(event->name, "00f00064.bsy") == 0) {
        kill(dlward, SIGSTOP);
        return true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

TEST_F(BinkdTest, WhileAutoDelHoldsTheNodesFlagBinkdRefusesItsSession) {
  DueMail(100, 100);
  // Many bundles named: the deletion under the flag lasts long enough to
  // catch it.
  std::string flow = ReadFile(fido.out() / "00f00064.hlo");
  for (int i = 0; i < 4000; ++i) {
    const std::string name = "00f00064." + std::to_string(10000 + i).substr(1);
    WriteFile(fido.out() / name, "x");
    flow = "^" + (fido.out() / name).string() + "\n" + flow;
  }
  WriteFile(fido.out() / "00f00064.hlo", flow);
  StartHubServer();
  ASSERT_TRUE(Listening(hub.port)) << ReadFile(hub.home / "server.out");

  const int watch = inotify_init1(IN_CLOEXEC);
  inotify_add_watch(watch, fido.out().c_str(), IN_MOVED_TO);
  const pid_t dlward = Spawn({test::DlwardBinary(), "-LP", "-K3"}, DlwardEnvironment(),
                             fido.start(), dir / "dlward.out");
  const bool stopped = StopWhileHoldingFlag(dlward, watch);
  close(watch);
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(fs::exists(fido.out() / "00f00064.bsy"));
  EXPECT_EQ(ReadFile(fido.out() / "00f00064.bsy"), std::to_string(dlward) + " DLWard\n");

  EXPECT_EQ(WaitFor(StartPoll()), 0);
  EXPECT_NE(ReadFile(downlink.home / "poll.out").find("got M_BSY"), std::string::npos)
      << ReadFile(downlink.home / "poll.out");
  EXPECT_EQ(test::ListDirectory(downlink.home / "in"), "");

  kill(dlward, SIGCONT);
  EXPECT_EQ(WaitFor(dlward), 0) << ReadFile(dir / "dlward.out");
  EXPECT_EQ(test::ListDirectory(fido.out()), "");
}

TEST_F(BinkdTest, WhileBinkdHoldsASessionWithTheNodeAutoDelLeavesItAndGoesOn) {
  DueMail(100, std::size_t{200} * 1024);  // ten seconds at the hub's 20k per second
  DueMail(101, 100);
  StartHubServer();
  ASSERT_TRUE(Listening(hub.port)) << ReadFile(hub.home / "server.out");
  const pid_t poll = StartPoll();
  for (int i = 0; i < 100 && !fs::exists(fido.out() / "00f00064.bsy"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(fido.out() / "00f00064.bsy")) << ReadFile(downlink.home / "poll.out");
  const std::string heldBefore = test::ListDirectory(fido.out());

  const test::ProcessResult result =
      test::RunProcess({"", {"-LP", "-K3"}, fido.start(), DlwardEnvironment()});
  const std::string during = test::ListDirectory(fido.out());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("busy flag C:\\FIDO\\OUT\\00f00064.bsy"), std::string::npos)
      << result.out;
  // Node 100 as binkd holds it; node 101 deleted.
  EXPECT_EQ(during, "00f00064.MO0\n00f00064.TU0\n00f00064.bsy\n00f00064.hlo\n") << heldBefore;
  kill(poll, SIGTERM);
  WaitFor(poll);
}

}  // namespace
}  // namespace dlward

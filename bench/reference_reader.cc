// The least-I/O reference for the benchmark: what a program doing the
// nightly job on a hub written by make_bench_hub needs of the host at the
// least. It reads FASTECHO.CFG in one read, lists each outbound directory
// once, reads each flow file, reads the header of each bundle and packet
// once (the size from the same open), and then does what dlward would do:
//
//   reference_reader <directory> scan|overdue   pauses nodes whose oldest
//       mail is more than 30 days old: one request packet in the inbound and
//       two messages in the netmail directory, each written under a
//       temporary name and renamed
//   reference_reader <directory> autodel        for every node: a busy flag,
//       a notice, every file of the node deleted, the flag removed
//
// The log is kept in memory and written at the end in one write. It is a
// yardstick, not a second implementation: it knows the generator's layout.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

struct Node {
  std::string dir;
  std::string base;
  std::vector<std::string> files;  // host paths of flow files and packets
  std::uint64_t bytes = 0;
  long oldestDay = 0x7fffffff;
};

std::string log;
int written = 0;

std::string ReadWhole(const std::string& path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat info {};
  fstat(fd, &info);
  bytes.resize(static_cast<std::size_t>(info.st_size));
  const ssize_t got = read(fd, bytes.data(), bytes.size());
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  close(fd);
  return bytes;
}

// Days since 1970 of a DOS date.
long DosDay(std::uint16_t date) {
  std::tm day{};
  day.tm_year = (date >> 9) + 80;
  day.tm_mon = ((date >> 5) & 15) - 1;
  day.tm_mday = date & 31;
  day.tm_hour = 12;
  return static_cast<long>(timegm(&day) / 86400);
}

long PacketDay(const unsigned char* h) {
  std::tm day{};
  day.tm_year = (h[4] | h[5] << 8) - 1900;
  day.tm_mon = h[6] | h[7] << 8;
  day.tm_mday = h[8] | h[9] << 8;
  day.tm_hour = 12;
  return static_cast<long>(timegm(&day) / 86400);
}

// Opens, sizes and reads the first bytes of a file, all from one open.
bool ReadHead(const std::string& path, unsigned char* head, std::size_t size,
              std::uint64_t* length) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  fstat(fd, &info);
  *length = static_cast<std::uint64_t>(info.st_size);
  const ssize_t got = read(fd, head, size);
  close(fd);
  return got == static_cast<ssize_t>(size);
}

// "C:\FIDO\OUT\0064000A.MO0" on the hub below `root`: the generator's names
// are the lower-cased DOS names.
std::string HostPath(const std::string& root, std::string dos) {
  std::string path = root + "/c";
  for (std::size_t i = 2; i < dos.size(); ++i) {
    const char c = dos[i];
    path += c == '\\' ? '/' : static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return path;
}

void AnalyseFlow(const std::string& root, const std::string& path, Node& node) {
  const std::string text = ReadWhole(path);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || (line[0] != '^' && line[0] != '#')) continue;
    const std::string bundle = HostPath(root, line.substr(1));
    node.files.push_back(bundle);
    unsigned char head[32];
    std::uint64_t size = 0;
    if (!ReadHead(bundle, head, sizeof head, &size)) continue;
    node.bytes += size;
    const long day = DosDay(static_cast<std::uint16_t>(head[12] | head[13] << 8));
    if (day < node.oldestDay) node.oldestDay = day;
    log += "Analyse    : " + line.substr(1) + "\r\n";
  }
}

void AnalysePacket(const std::string& path, Node& node) {
  unsigned char head[10];
  std::uint64_t size = 0;
  if (!ReadHead(path, head, sizeof head, &size)) return;
  node.bytes += size;
  const long day = PacketDay(head);
  if (day < node.oldestDay) node.oldestDay = day;
  log += "Analyse    : " + path + "\r\n";
}

// Every directory of the outbound, listed once; point directories too.
void ListOutbound(const std::string& dir, std::map<std::string, Node>& nodes) {
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) return;
  while (const dirent* item = readdir(stream)) {
    const std::string name = item->d_name;
    if (name[0] == '.') continue;
    if (item->d_type == DT_DIR) {
      ListOutbound(dir + "/" + name, nodes);
      continue;
    }
    const std::string base = name.substr(0, name.find('.'));
    const std::string extension = name.substr(name.find('.') + 1);
    Node& node = nodes[dir + "/" + base];
    node.dir = dir;
    node.base = base;
    if (extension.size() == 3 && extension.substr(1) == "lo") {
      node.files.push_back(dir + "/" + name);
    } else if (extension.size() == 3 && extension.substr(1) == "ut") {
      node.files.push_back(dir + "/" + name);
    }
  }
  closedir(stream);
}

void WriteNew(const std::string& dir, const std::string& bytes) {
  const std::string temporary = dir + "/ref" + std::to_string(written) + ".tmp";
  const std::string final = dir + "/ref" + std::to_string(written++) + ".msg";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return;
  if (write(fd, bytes.data(), bytes.size()) < 0) log += "write failed\r\n";
  close(fd);
  if (rename(temporary.c_str(), final.c_str()) != 0) log += "rename failed\r\n";
}

void Pause(const std::string& root) {
  WriteNew(root + "/c/fido/inbound", std::string(200, 'p'));
  WriteNew(root + "/c/fido/netmail", std::string(400, 'm'));
  WriteNew(root + "/c/fido/netmail", std::string(300, 'n'));
}

void Delete(const std::string& root, Node& node) {
  const std::string flag = node.dir + "/" + node.base + ".bsy";
  const int fd = open(flag.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) close(fd);
  WriteNew(root + "/c/fido/netmail", std::string(300, 'n'));
  for (const std::string& file : node.files) unlink(file.c_str());
  unlink(flag.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: reference_reader <directory> scan|overdue|autodel\n");
    return 2;
  }
  const std::string root = argv[1];
  const std::string mode = argv[2];
  const std::string config = ReadWhole(root + "/c/fe/FASTECHO.CFG");
  std::map<std::string, Node> nodes;
  for (const char* zone : {"/c/fido/out", "/c/fido/out.001"}) ListOutbound(root + zone, nodes);
  const long today = static_cast<long>(std::time(nullptr) / 86400);
  for (auto& [key, node] : nodes) {
    const std::vector<std::string> listed = node.files;
    for (const std::string& path : listed) {
      if (path.ends_with("lo"))
        AnalyseFlow(root, path, node);
      else
        AnalysePacket(path, node);
    }
    if (mode == "autodel")
      Delete(root, node);
    else if (today - node.oldestDay > 30)
      Pause(root);
    log += "FileLen    : " + std::to_string(node.bytes) + "\r\n";
  }
  const int fd = open("REFERENCE.LOG", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd >= 0 && write(fd, log.data(), log.size()) < 0) return 1;
  if (fd >= 0) close(fd);
  std::printf("%zu nodes, %zu bytes of configuration\n", nodes.size(), config.size());
  return 0;
}

// The C floor of the benchmark: the least a C program needs of the host to
// do the nightly job on a hub written by make_bench_hub, and of the
// processor no more than it takes to issue those calls. Plain C calls, fixed
// buffers, no allocation per file:
//
//   - FASTECHO.CFG read whole (open, fstat, read, close)
//   - the netmail directory read once (the next message number)
//   - each outbound directory read once (readdir; point directories too)
//   - each flow file read whole, the header of each bundle it names and of
//     each packet read (open, fstat, read, close)
//   - what dlward wrote on the same hub (the manifest): every packet and
//     message created new under a temporary name in one write and renamed,
//     every file dlward deleted unlinked, the log appended in one write and
//     the screen written in one write
//
//   c_floor <hub directory> <manifest>
//   c_floor --manifest <hub directory> <manifest>   builds the manifest from
//       lines on standard input: "W path", "D path", "L path" (the log),
//       "S path" (the screen), paths relative to the hub directory
//
// The manifest is read in one read; each entry is a line "<kind> <size>
// <path>" followed by <size> bytes. It is a yardstick, not a second
// implementation: it knows the generator's layout and does not decide
// anything.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kPathMax = 4096;

struct Totals {
  std::uint64_t bytes = 0;
  std::uint32_t oldest = 0xffffffff;
  unsigned files = 0;
  unsigned entries = 0;
};

Totals totals;
const char* hub = nullptr;
std::size_t hubLength = 0;

void Fail(const char* what, const char* path) {
  std::fprintf(stderr, "c_floor: %s %s\n", what, path);
  std::exit(1);
}

// Opens, sizes and reads the first `size` bytes of a file; 0 if it is gone.
std::size_t ReadHead(const char* path, char* head, std::size_t size, std::uint64_t* length) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat info {};
  if (fstat(fd, &info) != 0) Fail("fstat", path);
  *length = static_cast<std::uint64_t>(info.st_size);
  const ssize_t got = read(fd, head, size);
  close(fd);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

void Count(std::uint64_t length, std::uint32_t stamp) {
  totals.bytes += length;
  totals.files += 1;
  if (stamp < totals.oldest) totals.oldest = stamp;
}

// "C:\FIDO\OUT\0064000A.MO0" on the hub: drive C is <hub>/c, the
// generator's names are the lower-cased DOS names.
void HostPath(const char* dos, std::size_t length, char* path) {
  std::memcpy(path, hub, hubLength);
  std::size_t at = hubLength;
  path[at++] = '/';
  path[at++] = 'c';
  for (std::size_t i = 2; i < length && at + 1 < kPathMax; ++i) {
    const char c = dos[i];
    path[at++] = c == '\\' ? '/' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  }
  path[at] = '\0';
}

void ReadBundle(const char* dos, std::size_t length) {
  char path[kPathMax];
  HostPath(dos, length, path);
  char head[32];
  std::uint64_t size = 0;
  if (ReadHead(path, head, sizeof head, &size) < 14) return;
  Count(size, static_cast<unsigned char>(head[12]) | static_cast<unsigned char>(head[13]) << 8);
}

void ReadFlowFile(const char* path) {
  static char text[65536];
  std::uint64_t size = 0;
  const std::size_t got = ReadHead(path, text, sizeof text, &size);
  Count(0, 0xffffffff);
  std::size_t start = 0;
  while (start < got) {
    const char* end = static_cast<const char*>(std::memchr(text + start, '\n', got - start));
    const std::size_t stop = end != nullptr ? static_cast<std::size_t>(end - text) : got;
    std::size_t length = stop - start;
    if (length > 0 && text[start + length - 1] == '\r') --length;
    const char first = text[start];
    if (length > 1 && (first == '^' || first == '#' || first == '~')) {
      if (first != '~') ReadBundle(text + start + 1, length - 1);
    } else if (length > 0) {
      ReadBundle(text + start, length);
    }
    start = stop + 1;
  }
}

void ReadPacket(const char* path) {
  char head[58];
  std::uint64_t size = 0;
  if (ReadHead(path, head, sizeof head, &size) < 10) return;
  const unsigned year = static_cast<unsigned char>(head[4]) | static_cast<unsigned char>(head[5])
                                                                  << 8;
  const unsigned month = static_cast<unsigned char>(head[6]);  // 0 to 11
  const unsigned day = static_cast<unsigned char>(head[8]);
  Count(size, (year - 1980) << 9 | (month + 1) << 5 | day);  // as a DOS date
}

void ListOutbound(char* path, std::size_t length) {
  DIR* stream = opendir(path);
  if (stream == nullptr) return;
  while (const dirent* item = readdir(stream)) {
    const char* name = item->d_name;
    if (name[0] == '.') continue;
    totals.entries += 1;
    const std::size_t nameLength = std::strlen(name);
    if (length + nameLength + 2 > kPathMax) continue;
    path[length] = '/';
    std::memcpy(path + length + 1, name, nameLength + 1);
    if (item->d_type == DT_DIR) {
      ListOutbound(path, length + 1 + nameLength);
    } else if (nameLength == 12 && name[8] == '.') {
      const char* extension = name + 9;
      if (extension[1] == 'l' && extension[2] == 'o') ReadFlowFile(path);
      if (extension[1] == 'u' && extension[2] == 't') ReadPacket(path);
    }
    path[length] = '\0';
  }
  closedir(stream);
}

void ListNetmail() {
  char path[kPathMax];
  std::snprintf(path, sizeof path, "%s/c/fido/netmail", hub);
  DIR* stream = opendir(path);
  if (stream == nullptr) Fail("opendir", path);
  while (readdir(stream) != nullptr) totals.entries += 1;
  closedir(stream);
}

char* ReadWhole(const char* path, std::size_t* size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("open", path);
  struct stat info {};
  if (fstat(fd, &info) != 0) Fail("fstat", path);
  char* bytes = static_cast<char*>(std::malloc(static_cast<std::size_t>(info.st_size) + 1));
  if (bytes == nullptr) Fail("memory for", path);
  const ssize_t got = read(fd, bytes, static_cast<std::size_t>(info.st_size));
  if (got != info.st_size) Fail("read", path);
  close(fd);
  *size = static_cast<std::size_t>(got);
  return bytes;
}

void WriteNew(const char* path, const char* bytes, std::size_t size) {
  static unsigned written = 0;
  char temporary[kPathMax];
  const char* slash = std::strrchr(path, '/');
  std::snprintf(temporary, sizeof temporary, "%.*s/floor%u.tmp", static_cast<int>(slash - path),
                path, written++);
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) Fail("create", temporary);
  if (write(fd, bytes, size) != static_cast<ssize_t>(size)) Fail("write", temporary);
  close(fd);
  if (rename(temporary, path) != 0) Fail("rename", temporary);
}

void Append(const char* path, const char* bytes, std::size_t size) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) Fail("open", path);
  if (write(fd, bytes, size) != static_cast<ssize_t>(size)) Fail("write", path);
  close(fd);
}

// Does what the manifest says, in its order.
void Carry(char* manifest, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    char* line = manifest + at;
    char* end = static_cast<char*>(std::memchr(line, '\n', size - at));
    if (end == nullptr) Fail("manifest line", "");
    *end = '\0';
    char* rest = nullptr;
    const std::size_t length = std::strtoul(line + 2, &rest, 10);
    const char* relative = rest + 1;
    const char* bytes = end + 1;
    at = static_cast<std::size_t>(bytes - manifest) + length;
    if (at > size) Fail("manifest entry", relative);
    char path[kPathMax];
    std::snprintf(path, sizeof path, "%s/%s", hub, relative);
    switch (line[0]) {
      case 'W':
        WriteNew(path, bytes, length);
        break;
      case 'D':
        unlink(path);
        break;
      case 'L':
        Append(path, bytes, length);
        break;
      case 'S':
        if (write(1, bytes, length) != static_cast<ssize_t>(length)) Fail("write", "screen");
        break;
      default:
        Fail("manifest kind", line);
    }
  }
}

// Builds the manifest from "<kind> <path>" lines on standard input.
int MakeManifest(const char* output) {
  std::FILE* out = std::fopen(output, "wb");
  if (out == nullptr) Fail("create", output);
  char line[kPathMax];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    line[std::strcspn(line, "\n")] = '\0';
    if (line[0] == '\0') continue;
    char path[kPathMax];
    std::snprintf(path, sizeof path, "%s/%s", hub, line + 2);
    std::size_t size = 0;
    char* bytes = line[0] == 'D' ? nullptr : ReadWhole(path, &size);
    std::fprintf(out, "%c %zu %s\n", line[0], size, line + 2);
    if (bytes != nullptr && std::fwrite(bytes, 1, size, out) != size) Fail("write", output);
    std::free(bytes);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--manifest") == 0) {
    hub = argv[2];
    return MakeManifest(argv[3]);
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: c_floor [--manifest] <hub directory> <manifest>\n");
    return 2;
  }
  hub = argv[1];
  hubLength = std::strlen(hub);
  std::size_t manifestSize = 0;
  char* manifest = ReadWhole(argv[2], &manifestSize);
  char path[kPathMax];
  std::snprintf(path, sizeof path, "%s/c/fe/FASTECHO.CFG", hub);
  std::size_t configSize = 0;
  char* config = ReadWhole(path, &configSize);
  ListNetmail();
  static const char* const zones[] = {"/c/fido/out", "/c/fido/out.001"};
  for (const char* zone : zones) {
    const int length = std::snprintf(path, sizeof path, "%s%s", hub, zone);
    ListOutbound(path, static_cast<std::size_t>(length));
  }
  Carry(manifest, manifestSize);
  std::fprintf(stderr, "%u files, %llu bytes, oldest %u, %u entries, %zu bytes of configuration\n",
               totals.files, static_cast<unsigned long long>(totals.bytes), totals.oldest,
               totals.entries, configSize);
  std::free(config);
  std::free(manifest);
  return 0;
}

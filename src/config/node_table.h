// The node table of the configuration model. A hub has tens of thousands of
// downlinks and the table is kept for the whole run, so it holds them small:
// the texts of all nodes lie end to end in one block, and a node is handed
// out as a NodeRecord made from them when it is looked at.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dlward {

struct NodeRecord {
  std::string address;      // canonical text of the node address
  std::string mailAddress;  // canonical text of the mail address
  int akaIndex = 0;
  int passiveAfterDays = 0;
  bool passive = false;
  bool exportByName = false;
  std::string packetPassword;   // at most 8 characters
  std::string areafixPassword;  // at most 8 characters
  std::string nodeName;         // at most 35 characters
  bool selected = false;
  std::string groupLetters;  // letters of the node's groups, in group order
  int securityLevel = 0;     // only shown in the log
};

// A node as the table keeps it: its texts (address, mail address, packet
// and AreaFix passwords, name, group letters) one after the other from
// `textsAt`, each at most 255 bytes (the configuration's fields are far
// smaller); a mail address that is the node's address, as it mostly is, is
// not kept twice. The AKA index and the days take one byte each in the
// configuration and here, the security level two.
struct StoredNode {
  std::uint32_t textsAt = 0;
  std::array<std::uint8_t, 6> textSizes{};
  std::int16_t securityLevel = 0;
  std::uint8_t akaIndex = 0;
  std::uint8_t passiveAfterDays = 0;
  std::uint8_t flags = 0;  // kStoredPassive, kStoredExportByName, kStoredSelected, ...
};

// A node with its texts as views: what the decoder hands over straight from
// the file's bytes, and what a walk that only reads a node's fields gets
// without copying its texts.
struct NodeFields {
  std::string_view address;
  std::string_view mailAddress;
  std::string_view packetPassword;
  std::string_view areafixPassword;
  std::string_view nodeName;
  std::string_view groupLetters;
  int akaIndex = 0;
  int passiveAfterDays = 0;
  bool passive = false;
  bool exportByName = false;
  bool selected = false;
  int securityLevel = 0;
};

// A node the run handles: passive-after days above 0, in a processed
// group. The loop scans these, the status report lists them and the
// Node-Info block of the log shows them; the others are passed over.
inline bool HandledNode(const NodeRecord& node) {
  return node.passiveAfterDays > 0 && node.selected;
}
inline bool HandledNode(const NodeFields& node) {
  return node.passiveAfterDays > 0 && node.selected;
}

struct NodeTable;

// Makes *node node `i` of the table, in the room its texts already have.
void ReadNode(const NodeTable& table, std::size_t i, NodeRecord* node);
// Node `i` of the table; its views hold as long as the table is not changed.
NodeFields NodeFieldsOf(const NodeTable& table, std::size_t i);

struct NodeTable {
  std::vector<StoredNode> nodes;
  std::string texts;

  // Walks the table in order, a NodeRecord at a time. The record is made
  // again at each step in the room of the one before, so that a walk over
  // tens of thousands of nodes allocates nothing for their texts; it holds
  // until the next step.
  struct Iterator {
    const NodeTable* table = nullptr;
    std::size_t index = 0;
    mutable NodeRecord record;
    const NodeRecord& operator*() const {
      ReadNode(*table, index, &record);
      return record;
    }
    Iterator& operator++() {
      ++index;
      return *this;
    }
    bool operator==(const Iterator& other) const { return index == other.index; }
  };

  std::size_t size() const { return nodes.size(); }
  NodeRecord operator[](std::size_t i) const;
  Iterator begin() const { return {this, 0, {}}; }
  Iterator end() const { return {this, nodes.size(), {}}; }
};

// Adds `node` at the end; its AKA index and days must fit one byte, its
// security level two bytes, its texts 255 bytes each.
void AppendNode(NodeTable& table, const NodeRecord& node);
void AppendNode(NodeTable& table, const NodeFields& node);
// After the last node: gives back the room the texts' block grew beyond them.
void CloseNodeTable(NodeTable& table);

}  // namespace dlward

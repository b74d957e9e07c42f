/*
 * Packs nodes into a fixed-size entry plus a run of bytes in one shared text block, and unpacks
 * them again. AppendNode writes both halves, and NodeFieldsOf turns an entry back into views by
 * adding up the text sizes. ReadNode and the index operator copy those views into strings. Writer
 * and reader must list the six texts in the same order, since only sizes are stored.
 */
#include "config/node_table.h"

#include <algorithm>
#include <string_view>

namespace dlward {
namespace {

// Each flag is a bit of its own, so they add up: a selected, passive node whose mail address is
// its address stores 1 + 4 + 8 = 13.
constexpr std::uint8_t kStoredPassive = 1;
constexpr std::uint8_t kStoredExportByName = 2;
constexpr std::uint8_t kStoredSelected = 4;
constexpr std::uint8_t kStoredMailIsAddress = 8;  // the mail address is not kept apart

// Position of the mail address in the text lists of NodeFieldsOf and AppendNode; it must move if
// their order does.
constexpr std::size_t kMailAddressText = 1;

}  // namespace

NodeFields NodeFieldsOf(const NodeTable& table, std::size_t i) {
  const StoredNode& stored = table.nodes[i];
  NodeFields node;
  std::string_view* const texts[] = {&node.address,         &node.mailAddress, &node.packetPassword,
                                     &node.areafixPassword, &node.nodeName,    &node.groupLetters};
  const char* at = table.texts.data() + stored.textsAt;
  for (std::size_t t = 0; t < stored.textSizes.size(); ++t) {
    *texts[t] = {at, stored.textSizes[t]};
    at += stored.textSizes[t];
  }
  // A stored size of 0 is ambiguous, and the flag settles it: set, the mail address is the node's
  // address; clear, it is really empty.
  if ((stored.flags & kStoredMailIsAddress) != 0) node.mailAddress = node.address;
  node.akaIndex = stored.akaIndex;
  node.securityLevel = stored.securityLevel;
  node.passiveAfterDays = stored.passiveAfterDays;
  node.passive = (stored.flags & kStoredPassive) != 0;
  node.exportByName = (stored.flags & kStoredExportByName) != 0;
  node.selected = (stored.flags & kStoredSelected) != 0;
  return node;
}

// Every field is overwritten, so nothing of the node read before stays in a reused record.
void ReadNode(const NodeTable& table, std::size_t i, NodeRecord* node) {
  const NodeFields fields = NodeFieldsOf(table, i);
  node->address.assign(fields.address);
  node->mailAddress.assign(fields.mailAddress);
  node->packetPassword.assign(fields.packetPassword);
  node->areafixPassword.assign(fields.areafixPassword);
  node->nodeName.assign(fields.nodeName);
  node->groupLetters.assign(fields.groupLetters);
  node->akaIndex = fields.akaIndex;
  node->securityLevel = fields.securityLevel;
  node->passiveAfterDays = fields.passiveAfterDays;
  node->passive = fields.passive;
  node->exportByName = fields.exportByName;
  node->selected = fields.selected;
}

NodeRecord NodeTable::operator[](std::size_t i) const {
  NodeRecord node;
  ReadNode(*this, i, &node);
  return node;
}

void AppendNode(NodeTable& table, const NodeRecord& node) {
  // The values go by position in the order NodeFields declares them, which differs from
  // NodeRecord's.
  AppendNode(table,
             NodeFields{node.address, node.mailAddress, node.packetPassword, node.areafixPassword,
                        node.nodeName, node.groupLetters, node.akaIndex, node.passiveAfterDays,
                        node.passive, node.exportByName, node.selected, node.securityLevel});
}

// The views in `node` must not point into this table's own texts, because growing the block can
// move it.
void AppendNode(NodeTable& table, const NodeFields& node) {
  StoredNode stored;
  stored.textsAt = static_cast<std::uint32_t>(table.texts.size());
  std::string_view texts[] = {node.address,         node.mailAddress, node.packetPassword,
                              node.areafixPassword, node.nodeName,    node.groupLetters};
  const bool mailIsAddress = node.mailAddress == node.address;
  if (mailIsAddress) texts[kMailAddressText] = {};
  std::size_t size = 0;
  for (std::size_t t = 0; t < stored.textSizes.size(); ++t) {
    stored.textSizes[t] = static_cast<std::uint8_t>(texts[t].size());
    size += stored.textSizes[t];
  }
  // The texts are copied into room made for all of them at once.
  table.texts.resize(stored.textsAt + size);
  char* at = table.texts.data() + stored.textsAt;
  for (std::size_t t = 0; t < stored.textSizes.size(); ++t) {
    at = std::copy_n(texts[t].data(), stored.textSizes[t], at);
  }
  stored.akaIndex = static_cast<std::uint8_t>(node.akaIndex);
  stored.securityLevel = static_cast<std::int16_t>(node.securityLevel);
  stored.passiveAfterDays = static_cast<std::uint8_t>(node.passiveAfterDays);
  stored.flags = static_cast<std::uint8_t>(
      (node.passive ? kStoredPassive : 0) | (node.exportByName ? kStoredExportByName : 0) |
      (node.selected ? kStoredSelected : 0) | (mailIsAddress ? kStoredMailIsAddress : 0));
  table.nodes.push_back(stored);
}

// Views taken earlier may dangle afterwards, as shrinking can move the texts.
void CloseNodeTable(NodeTable& table) {
  table.nodes.shrink_to_fit();
  table.texts.shrink_to_fit();
}

}  // namespace dlward

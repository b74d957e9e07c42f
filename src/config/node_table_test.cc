#include "config/node_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dlward {
namespace {

NodeRecord Node(std::string address, std::string mailAddress, std::string name, int days,
                bool passive) {
  NodeRecord node;
  node.address = std::move(address);
  node.mailAddress = std::move(mailAddress);
  node.nodeName = std::move(name);
  node.packetPassword = node.nodeName.substr(0, 3);
  node.groupLetters = days % 2 == 0 ? "AB" : "";
  node.passiveAfterDays = days;
  node.securityLevel = days * 100;
  node.akaIndex = days % 3;
  node.passive = passive;
  node.selected = !passive;
  return node;
}

// A record, or the fields of one, against a record.
template <typename Node>
bool Same(const Node& a, const NodeRecord& b) {
  return a.address == b.address && a.mailAddress == b.mailAddress && a.akaIndex == b.akaIndex &&
         a.passiveAfterDays == b.passiveAfterDays && a.passive == b.passive &&
         a.exportByName == b.exportByName && a.packetPassword == b.packetPassword &&
         a.areafixPassword == b.areafixPassword && a.nodeName == b.nodeName &&
         a.selected == b.selected && a.groupLetters == b.groupLetters &&
         a.securityLevel == b.securityLevel;
}

// Nodes with a mail address of their own and without, with empty texts
// and long ones.
std::vector<NodeRecord> MixedNodes() {
  return {Node("2:240/1234", "2:240/1234", "A sysop with a long name of 35 ch.", 14, false),
          Node("2:240/5", "2:240/6", "", 0, true), Node("3:3/3", "", "x", 1, false),
          Node("2:240/5", "2:240/5", "Another long name beyond the SSO", 255, true)};
}

// A walk over the table makes each record in the room of the one before:
// a node with shorter or empty texts after one with long ones, a mail
// address of its own after one that is the node's address and back, each
// comes as it was added.
TEST(NodeTableTest, AWalkGivesEveryNodeAsItWasAdded) {
  const std::vector<NodeRecord> added = {
      Node("2:240/1234", "2:240/1234", "A sysop with a long name of 35 ch.", 14, false),
      Node("2:240/5", "2:240/6", "", 0, true),
      Node("1:1/1.7", "1:1/1.7", "Short", 3, false),
      Node("2:240/5", "2:240/5", "Another long name beyond the SSO", 255, true),
      Node("3:3/3", "", "x", 1, false),
  };
  NodeTable table;
  for (const NodeRecord& node : added) AppendNode(table, node);
  CloseNodeTable(table);
  ASSERT_EQ(table.size(), added.size());
  std::size_t i = 0;
  for (const NodeRecord& node : table) {
    ASSERT_LT(i, added.size());
    EXPECT_TRUE(Same(node, added[i])) << i;
    EXPECT_TRUE(Same(table[i], added[i])) << i;
    ++i;
  }
  EXPECT_EQ(i, added.size());
}

// The fields without copies of the texts, and a table made from them, are
// the nodes as they were added, a mail address that is the node's own too.
TEST(NodeTableTest, TheFieldsOfEachNodeAreTheNodeAsItWasAdded) {
  const std::vector<NodeRecord> added = MixedNodes();
  NodeTable table;
  for (const NodeRecord& node : added) AppendNode(table, node);
  NodeTable copy;
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_TRUE(Same(NodeFieldsOf(table, i), added[i])) << i;
    AppendNode(copy, NodeFieldsOf(table, i));
  }
  EXPECT_EQ(copy.texts, table.texts);
  ASSERT_EQ(copy.size(), added.size());
  for (std::size_t i = 0; i < copy.size(); ++i) EXPECT_TRUE(Same(copy[i], added[i])) << i;
}

}  // namespace
}  // namespace dlward

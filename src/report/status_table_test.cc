#include "report/status_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dlward {
namespace {

DownlinkStatus Row(const char* address, const char* name, NextStep next) {
  DownlinkStatus row;
  row.node.address = address;
  row.node.nodeName = name;
  row.next = next;
  return row;
}

// A long text in the last column leaves the name column its narrowest
// width: a longer name is cut with "~". A control character takes the two
// cells of its caret form; the last column is never filled up.
TEST(StatusTable, TheNameGivesWayToALongNextColumn) {
  DownlinkStatus due = Row("2:240/100.0", "Fidonet Node With A Very Long Name", NextStep::kDue);
  due.node.groupLetters = "AC";
  due.node.passiveAfterDays = 10;
  due.findings.mailFound = true;
  due.findings.oldestAge = 9.6F;
  due.findings.totalBytes = 3000;
  due.inDays = 1;
  DownlinkStatus unreadable = Row("2:240/7.0", "Ctl\x01", NextStep::kUnreadable);
  unreadable.node.passive = true;
  unreadable.node.passiveAfterDays = 3;
  unreadable.failure = Fail(kAccessError, "search", "C:\\FIDO\\OUT.001\\");
  EXPECT_EQ(StatusTable({due, unreadable}),
            "Address     Name            Grp Bytes Age After Next\n"
            "2:240/100.0 Fidonet Node W~ AC   3000   9    10 due in 1 day\n"
            "2:240/7.0   Ctl^A                   0   -     3 unreadable: search "
            "C:\\FIDO\\OUT.001\\ (75)\n"
            "2 downlinks: 1 unreadable, 1 due; 0 bytes wait for passive ones\n");
}

TEST(StatusTable, NoDownlinksIsAHeaderAndASummary) {
  EXPECT_EQ(StatusTable({}),
            "Address Name Grp Bytes Age After Next\n"
            "0 downlinks; 0 bytes wait for passive ones\n");
}

}  // namespace
}  // namespace dlward

#pragma once
// Walks a whole document and lists every broken link between its records:
// model topology (twins, edges, vertex corner lists, partners), development
// (parts and their faces, outline records, joined twins, groups) and the
// selection. Tests run it after every mutating step:
//   EXPECT_TRUE(InvariantsHold(doc));
#include <gtest/gtest.h>

#include <string>
#include <vector>

class PMdoc;

// One line per violation; empty when the document is sound.
std::vector<std::string> CheckInvariants(const PMdoc& doc);

// gtest form: failure message lists the violations (the first 20).
::testing::AssertionResult InvariantsHold(const PMdoc& doc);

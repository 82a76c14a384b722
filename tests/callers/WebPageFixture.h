/*
 * Prepares the files a web page test works on, all under one scratch directory. A derived test
 * calls writeList() and makeDoor() as it needs them. Both check with ASSERT, which leaves only the
 * helper itself, so a test that must stop there has to look at HasFatalFailure().
 */
#pragma once
// A scratch list, web folder and door folder for the web page tests: the
// list written from records, the door made by the real kestriva-setup.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bbsfiles/ConfigRecord.h"
#include "bbsfiles/LastCallRecord.h"
#include "tests/support/HostCommand.h"
#include "tests/support/HostFiles.h"
#include "tests/support/ScratchDirectory.h"

namespace callers_test {

class WebPageTest : public ::testing::Test {
protected:
    explicit WebPageTest(const std::string& scratchName) : scratch(scratchName, "/tmp") {}

    // Stays the first member: the paths below are initialised from it, in order of declaration.
    testing_support::ScratchDirectory scratch;
    std::string list = scratch.file("LASTCALL.BBS");
    std::string www = scratch.makeDirectory("www");
    std::string door = scratch.file("door");

    // Encoded records are joined in the order given, with nothing between them; no records make an
    // empty content.
    void writeList(const std::vector<LastCallRecord>& records)
    {
        std::string bytes;
        for (const LastCallRecord& r : records) {
            auto encoded = EncodeLastCallRecord(r);
            bytes.append(encoded.begin(), encoded.end());
        }
        ASSERT_TRUE(testing_support::WriteHostFile(list, bytes));
    }

    // A first installation as a sysop makes it, with settings changed.
    void makeDoor(const std::function<void(bbsfiles::ConfigRecord&)>& change = {})
    {
        using testing_support::ShellQuoted;
        auto made = testing_support::RunCommand(ShellQuoted(std::string(KESTRIVA_BUILD_DIR) + "/kestriva-setup") +
                                                " --init " + ShellQuoted(door));
        ASSERT_EQ(made.code, 0) << made.output;
        if (!change)
            return;
        std::string bytes = testing_support::ReadHostFile(door + "/KESTRIVA.DAT");
        // Checked before the copy, because copy_n does not look for the end of the string.
        ASSERT_GE(bytes.size(), bbsfiles::ConfigRecordSize);
        bbsfiles::ConfigImage image{};
        std::copy_n(bytes.begin(), image.size(), image.begin());
        bbsfiles::ConfigRecord record = bbsfiles::DecodeConfigRecord(image);
        change(record);
        // The image alone is written back, so any bytes after it in the file are dropped.
        image = bbsfiles::EncodeConfigRecord(record);
        ASSERT_TRUE(testing_support::WriteHostFile(door + "/KESTRIVA.DAT", std::string(image.begin(), image.end())));
    }
};

} // namespace callers_test

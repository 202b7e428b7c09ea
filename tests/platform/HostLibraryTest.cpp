// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QFileInfo>
#include <cstring>

#include "HostError.h"
#include "HostLibrary.h"
#include "HostProgram.h"

namespace {

// The C library is on the default search path of every host.
const QString kCLibrary = QStringLiteral("libc.so.6");

TEST(HostLibrary, LoadsByNameAndFindsASymbol) {
    const HostLibrary library(kCLibrary);
    using Length = size_t (*)(const char*);
    // The cast has to match the real signature of strlen, because the call below goes through it
    // unchecked.
    const auto length = reinterpret_cast<Length>(library.symbol("strlen"));
    EXPECT_EQ(length("four"), 4u);
    EXPECT_EQ(library.path(), kCLibrary);
}

TEST(HostLibrary, FailuresNameTheWindowsOperationAndTheLibrary) {
    struct Row {
        const char* name;
        QString library;
        const char* symbol;
        HostOperation operation;
    };
    // The first two rows fail in the constructor, so their symbol is never looked up; the second
    // names a file that exists but is no shared object. The third loads and fails only in
    // symbol(), yet its error still carries the library's name.
    const Row rows[] = {
        {"no such library", QStringLiteral("libno-such-library.so"), "strlen",
         HostOperation::LoadLibrary},
        {"a path that is no library", QStringLiteral("/proc/self/status"), "strlen",
         HostOperation::LoadLibrary},
        {"no such symbol", kCLibrary, "NoSuchFunctionAnywhere", HostOperation::GetProcAddress},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            const HostLibrary library(row.library);
            library.symbol(row.symbol);
            // The checks sit in the catch block, so without this a row that raises nothing would
            // pass.
            ADD_FAILURE() << "no error raised";
        } catch (const HostError& error) {
            EXPECT_EQ(error.operation(), row.operation);
            EXPECT_EQ(error.hostPath(), row.library);
            EXPECT_FALSE(error.message().isEmpty());
        }
    }
}

TEST(HostProgram, FolderHoldsThisTest) {
    const QString folder = HostProgram::folder();
    ASSERT_TRUE(folder.startsWith(QLatin1Char('/')));
    // The paths below add their own slash, so the folder must come without one.
    EXPECT_FALSE(folder.endsWith(QLatin1Char('/')));
    // Holds only while the test binary is named platform-tests and lies in that folder.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/platform-tests")).isExecutable());
    EXPECT_TRUE(HostLibrary::isPresent(folder + QStringLiteral("/platform-tests")));
    EXPECT_FALSE(HostLibrary::isPresent(folder + QStringLiteral("/no-such-file")));
}

}  // namespace

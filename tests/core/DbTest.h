#pragma once

#include "core/db/Query.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

namespace lv::test {

// A test on a fresh delivered database in a temporary program folder.
class DbTest : public ::testing::Test {
protected:
    TestProgramFolder folder;

    static int count(const QString& sqlFromWhere) {
        return db::scalar(QStringLiteral("SELECT COUNT(*) ") + sqlFromWhere).toInt();
    }
};

} // namespace lv::test

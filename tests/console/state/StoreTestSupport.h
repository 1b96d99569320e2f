#pragma once
// Set-up shared by the store tests: a store on a fake console, counting the
// store's change notifications.

#include "core/Observable.h"
#include "support/FakeConsoleApi.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QObject>

#include <ostream>
#include <utility>
#include <vector>

namespace quillane::test {

// Table cases print as their names when a case fails. A test file brings it
// next to its cases with `using quillane::test::PrintTo;`.
template <class Case>
    requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// A list reply holding `items`, added through the reply's `add` accessor:
//     listReply(&cv1::ListUsersResponse::add_users, users)
template <class Reply, class Item>
Reply listReply(Item* (Reply::*add)(), std::vector<Item> items)
{
    Reply reply;
    for (Item& item : items)
        *(reply.*add)() = std::move(item);
    return reply;
}

template <class Store>
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&store, &Observable::changed, [this] { ++notifications; });
    }

    FakeConsoleApi api;
    Store store{api};
    int notifications = 0;
};

} // namespace quillane::test

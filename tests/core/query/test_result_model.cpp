#include "core/query/ResultTableModel.h"

#include <QDateTime>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(ResultTableModel, ShowsValuesAsTheGridShowsThem)
{
    ResultTableModel model({QStringLiteral("id"), QString(), QStringLiteral("when"), QStringLiteral("bin")});
    model.appendRows({{1, QVariant(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)), QByteArray("\x01\xab", 2)},
                      {true, QStringLiteral("a\tb#<|>#c"), QStringLiteral(""), QVariant()}});
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("id"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("(No column name)"));
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toInt(), 2);
    const auto text = [&](int r, int c) { return model.data(model.index(r, c)).toString(); };
    EXPECT_EQ(text(0, 0), QStringLiteral("1"));
    EXPECT_EQ(text(0, 1), QStringLiteral("(null)"));
    EXPECT_EQ(text(0, 2), QStringLiteral("2026-01-02 03:04:05.006"));
    EXPECT_EQ(text(0, 3), QStringLiteral("0x01AB"));
    EXPECT_EQ(text(1, 0), QStringLiteral("1"));
    EXPECT_EQ(text(1, 1), QStringLiteral("a\tb#<|>#c"));
    EXPECT_EQ(text(1, 2), QString());
}

TEST(ResultTableModel, HandsRowsToTheViewAPageAtATime)
{
    ResultTableModel model({QStringLiteral("n")});
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QList<QVariantList> chunk;
    for (int i = 0; i < 2500; ++i)
        chunk.append(QVariantList{i});
    model.appendRows(chunk);
    EXPECT_EQ(model.receivedRows(), 2500);
    EXPECT_EQ(model.rowCount(), ResultTableModel::kFetchRows);
    ASSERT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 2500);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(inserted.size(), 3);
    EXPECT_EQ(model.data(model.index(2499, 0)).toInt(), 2499);
    // More rows after the first page wait for the view to ask.
    model.appendRows({{2500}});
    EXPECT_EQ(model.rowCount(), 2500);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
}

#pragma once

#include <QStringList>

// The sample rows of the demo database: customers, products, orders and their lines, a few hundred
// rows made by a fixed sequence of numbers, so every set-up holds the same rows. Each batch is one
// INSERT of at most kRowsPerInsert rows, for the demo script's tables as created.
namespace DemoData {

constexpr int kCustomers = 60;
constexpr int kProducts = 36;
constexpr int kOrders = 240;
constexpr int kFirstOrderId = 1001;
constexpr int kRowsPerInsert = 100;

QStringList insertBatches();

// The number of rows the batches insert, all tables together.
int rowCount();

} // namespace DemoData

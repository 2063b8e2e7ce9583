#include "DemoData.h"

#include <QDate>

#include <cstdint>
#include <iterator>

namespace {

// A fixed sequence of numbers (a 32-bit linear congruential generator): the same rows on every
// machine and with every standard library, which the library's distributions do not promise.
class Sequence
{
public:
    int below(int n)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return int((m_state >> 8) % uint32_t(n));
    }

private:
    uint32_t m_state = 20261214u;
};

const char *const kFirstNames[] = {"Anna", "Ben", "Clara", "David", "Eva", "Felix", "Greta", "Hugo", "Ida", "Jonas",
                                   "Karin", "Lars", "Mia", "Nils", "Olga", "Paul", "Rosa", "Sven", "Tina", "Umar"};
const char *const kLastNames[] = {"Berg",   "Carlsson", "Dahl",  "Eklund", "Fors",   "Holm",  "Iversen", "Jansen",
                                  "Koster", "Lind",     "Moreau", "Nowak", "O'Neil", "Petit", "Quist"};
const char *const kCities[] = {"Oslo",   "Bergen",  "Aarhus", "Malmö",    "Uppsala", "Tampere",
                               "Lisbon", "Leipzig", "Lyon",   "Rotterdam", "Gdańsk", "Cork"};
const char *const kItems[] = {"Desk Lamp", "Office Chair", "Notebook",   "Pen Set",  "Monitor Arm", "Keyboard",
                              "Mouse",     "Headset",      "Cable Tray", "Whiteboard", "Paper Tray", "Stapler"};
const char *const kVariants[] = {"Basic", "Standard", "Pro"};

// A text as a Unicode string literal of T-SQL.
QString literal(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("N'") + quoted + QLatin1Char('\'');
}

QString dateLiteral(const QDate &day, int minutes)
{
    return QStringLiteral("'%1T%2:%3:00'")
        .arg(day.toString(Qt::ISODate))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Splits rows into INSERT statements of at most kRowsPerInsert rows each.
void appendInserts(QStringList &batches, const QString &head, const QStringList &rows)
{
    for (qsizetype i = 0; i < rows.size(); i += DemoData::kRowsPerInsert)
        batches << head + QStringLiteral(" VALUES\n") + rows.mid(i, DemoData::kRowsPerInsert).join(QStringLiteral(",\n"));
}

QStringList customerRows(Sequence &seq)
{
    QStringList rows;
    const QDate first(2025, 1, 6);
    for (int id = 1; id <= DemoData::kCustomers; ++id) {
        // Every name differs: first names step through the list, last names move on each round.
        const int f = (id - 1) % int(std::size(kFirstNames));
        const int l = ((id - 1) / int(std::size(kFirstNames)) * 7 + (id - 1) * 4) % int(std::size(kLastNames));
        const QString name = QStringLiteral("%1 %2").arg(QLatin1String(kFirstNames[f]), QLatin1String(kLastNames[l]));
        const int city = seq.below(int(std::size(kCities)));
        rows << QStringLiteral("(%1, %2, %3, %4)")
                    .arg(id)
                    .arg(literal(name))
                    .arg(id % 13 == 0 ? QStringLiteral("NULL") : literal(QString::fromUtf8(kCities[city])))
                    .arg(dateLiteral(first.addDays(id * 5), 9 * 60 + seq.below(8 * 60)));
    }
    return rows;
}

QStringList productRows(Sequence &seq)
{
    QStringList rows;
    int id = 1;
    for (const char *item : kItems)
        for (int v = 0; v < int(std::size(kVariants)); ++v, ++id) {
            const int cents = (4 + seq.below(40)) * 100 * (v + 1) - 1 - 100 * (v == 0 ? 0 : seq.below(3));
            rows << QStringLiteral("(%1, %2, %3.%4)")
                        .arg(id)
                        .arg(literal(QStringLiteral("%1 %2").arg(QLatin1String(item), QLatin1String(kVariants[v]))))
                        .arg(cents / 100)
                        .arg(cents % 100, 2, 10, QLatin1Char('0'));
        }
    return rows;
}

// Orders over the year 2026, the last sixth still open; each has one to four lines of distinct
// products.
void orderRows(Sequence &seq, QStringList &orders, QStringList &lines)
{
    const QDate first(2026, 1, 2);
    for (int i = 0; i < DemoData::kOrders; ++i) {
        const int orderId = DemoData::kFirstOrderId + i;
        const int customer = 1 + seq.below(DemoData::kCustomers);
        const bool open = i >= DemoData::kOrders * 5 / 6 || seq.below(20) == 0;
        orders << QStringLiteral("(%1, %2, %3, '%4')")
                      .arg(orderId)
                      .arg(customer)
                      .arg(dateLiteral(first.addDays(i * 360 / DemoData::kOrders), 8 * 60 + seq.below(10 * 60)))
                      .arg(open ? QLatin1Char('O') : QLatin1Char('C'));
        const int count = 1 + seq.below(4);
        const int start = seq.below(DemoData::kProducts);
        for (int line = 1; line <= count; ++line) {
            const int product = 1 + (start + (line - 1) * 7) % DemoData::kProducts;
            lines << QStringLiteral("(%1, %2, %3, %4)").arg(orderId).arg(line).arg(product).arg(1 + seq.below(12));
        }
    }
}

QStringList build(int *rowCount)
{
    Sequence seq;
    const QStringList customers = customerRows(seq);
    const QStringList products = productRows(seq);
    QStringList orders;
    QStringList lines;
    orderRows(seq, orders, lines);
    QStringList batches;
    appendInserts(batches, QStringLiteral("INSERT INTO dbo.Customers (CustomerId, Name, City, CreatedOn)"), customers);
    appendInserts(batches, QStringLiteral("INSERT INTO dbo.Products (ProductId, Name, UnitPrice)"), products);
    appendInserts(batches, QStringLiteral("INSERT INTO dbo.Orders (OrderId, CustomerId, OrderDate, Status)"), orders);
    appendInserts(batches, QStringLiteral("INSERT INTO dbo.OrderLines (OrderId, LineNumber, ProductId, Quantity)"),
                  lines);
    if (rowCount)
        *rowCount = int(customers.size() + products.size() + orders.size() + lines.size());
    return batches;
}

} // namespace

QStringList DemoData::insertBatches() { return build(nullptr); }

int DemoData::rowCount()
{
    int count = 0;
    build(&count);
    return count;
}

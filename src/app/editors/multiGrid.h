#pragma once

#include "core/query/QueryRunner.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class KOVRASQL;
class QPlainTextEdit;
class QScrollArea;
class QTableView;
class QueryExecution;
class ResultTableModel;
class tabButton;

// The results pane of the query window: it parses or runs a query text on a worker (its own
// connection, opened with the connection text of the project's SQL Server connection at the start
// of each run) and shows each result set with rows in a grid of its own, stacked from top to
// bottom, and every message line (row counts, the server's messages, errors with their editor
// line) in the messages pane. Two tab buttons under the panes switch between "Results" and
// "Messages".
//
// One grid fills the results area; several are 2 to 8 rows high each and the area scrolls when
// they do not fit, else the last one stretches to the bottom. After a run the Messages tab is
// selected when no grid was made, a batch failed or the run was cancelled; otherwise the Results
// tab. Nothing of a run waits on the GUI thread: Cancel stops it at once as far as the window is
// concerned (see QueryRunner for what the server still finishes).
class multiGrid : public QWidget
{
    Q_OBJECT
public:
    explicit multiGrid(QWidget *parent = nullptr);
    ~multiGrid() override;

    KOVRASQL *SQLConnection() const { return m_sql.get(); }
    void SetSQLConnection(std::shared_ptr<KOVRASQL> sql) { m_sql = std::move(sql); }

    // Neither does anything without a SQLConnection (or, for ExecuteQuery, a connection text).
    void ParseQuery(const QString &strQuery);
    void ExecuteQuery(const QString &strQuery, const QString &connectionString = QString());
    void Cancel();
    bool IsRunning() const;

    bool ShowingMessages() const { return m_showingMessages; }
    bool ScrollNeeded() const { return m_scrollNeeded; }
    QString MessagesText() const { return m_messageText; }
    int ResultGridCount() const { return int(m_grids.size()); }
    QTableView *ResultGrid(int index) const { return m_grids.value(index); }

    // Lays the panes, the grids and the tab strip out in the current size.
    void ResizeContainer();

signals:
    void runStarted();
    // Rows received so far by the running query.
    void rowsReceived(qint64 rows);
    void runFinished(const QueryOutcome &outcome);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start(QueryMode mode, const QString &text, const QString &connectionString);
    void ClearResults();
    void ShowMessages(bool bMessages);
    void addResult(int result, const QStringList &columns);
    void addRows(int result, const QList<QVariantList> &rows);
    void widenColumns(int result, const QList<QVariantList> &rows);
    void addMessage(const QString &text);
    void finish(const QueryOutcome &outcome);

    std::shared_ptr<KOVRASQL> m_sql;
    QueryExecution *m_execution;
    QPlainTextEdit *m_txtMessages;
    QScrollArea *m_picResults;
    QWidget *m_resultsPanel;
    QWidget *m_picButtons;
    tabButton *m_cmdMessages;
    tabButton *m_cmdResults;
    QList<QTableView *> m_grids;
    QList<ResultTableModel *> m_models;
    QString m_messageText;
    qint64 m_rows = 0;
    bool m_showingMessages = true;
    bool m_scrollNeeded = false;
};

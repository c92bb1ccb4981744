// SPDX-License-Identifier: MIT
#pragma once

// Throwaway database servers for the tests that load generated SQL: PostgreSQL and MariaDB each
// in a temporary folder under /tmp, reached only through a Unix socket there, and SQLite on a
// file; each removed when it goes out of scope.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace db {

/** What one run of a server's program gave. */
struct ToolResult {
    bool finished = false;
    int exitCode = -1;
    QByteArray out, err;

    bool ok() const { return finished && exitCode == 0; }
    /** Its output, for a failure's message. */
    std::string what() const { return (err + out).toStdString(); }
};

/** One value read back: nothing for NULL, so that it differs from an empty text. */
using Value = std::optional<QString>;
using Row = QList<Value>;
using Rows = QList<Row>;

/** Whether a server runs; else why not, and whether that is because its programs are missing. */
struct Started {
    bool running = false;
    bool missing = false;
    QString reason;
};

/** Whether the tests run in CI, where a missing server is a fault, not a reason to skip. */
bool inCi();

class SqlServer {
public:
    virtual ~SqlServer() = default;
    SqlServer() = default;
    SqlServer(const SqlServer&) = delete;
    SqlServer& operator=(const SqlServer&) = delete;

    /** The server's name, for messages. */
    virtual QString name() const = 0;
    virtual Started start() = 0;

    /** Runs `sql` as one script, which stops at its first error. */
    virtual ToolResult run(const QByteArray& sql) = 0;
    /** Runs the script in the file `path`. */
    ToolResult runFile(const QString& path);

    /**
     * The rows of `table`, ordered by `orderBy`, each of `columns` (SQL expressions, a name in
     * double quotes) as the server writes it as text. Nothing when the query fails: then `error`
     * says why.
     */
    std::optional<Rows> rows(const QString& table, const QStringList& columns,
                             const QString& orderBy, std::string* error = nullptr);

protected:
    /** The server's type a value is cast to for its text. */
    virtual QString textType() const = 0;
    /** Runs the query `sql`, its rows one a line, its values separated by tabs. */
    virtual ToolResult select(const QByteArray& sql) = 0;
};

/** A PostgreSQL cluster of Debian's postgresql package; the user postgres, who may do anything. */
class PostgresServer final : public SqlServer {
public:
    PostgresServer();
    ~PostgresServer() override;

    QString name() const override { return QStringLiteral("PostgreSQL"); }
    Started start() override;
    ToolResult run(const QByteArray& sql) override;
    /** psql on the cluster's socket, stopping at the first error, `input` as its script. */
    ToolResult psql(QStringList args, const QByteArray& input = {});

protected:
    QString textType() const override { return QStringLiteral("text"); }
    ToolResult select(const QByteArray& sql) override;

private:
    ToolResult tool(const char* name, QStringList args, const QByteArray& input = {});
    QString data() const;

    QString m_bin;
    QTemporaryDir m_dir{QStringLiteral("/tmp/quelbrix-pg-XXXXXX")};
    bool m_asNobody = false;
    bool m_made = false; // initdb made the cluster
};

/**
 * A MariaDB server of Debian's mariadb-server package, one database `quelbrix` the scripts run
 * in, as root, whom the socket lets in without a password. Its text is utf8mb4. Each script runs
 * in a session of its own, which starts in the server's default SQL mode.
 */
class MariadbServer final : public SqlServer {
public:
    MariadbServer();
    ~MariadbServer() override;

    QString name() const override { return QStringLiteral("MariaDB"); }
    Started start() override;
    ToolResult run(const QByteArray& sql) override;

protected:
    QString textType() const override { return QStringLiteral("CHAR"); }
    ToolResult select(const QByteArray& sql) override;

private:
    ToolResult client(QStringList args, const QByteArray& input);
    QString socket() const;

    QString m_installDb, m_server, m_client, m_admin;
    QTemporaryDir m_dir{QStringLiteral("/tmp/quelbrix-my-XXXXXX")};
    bool m_asNobody = false;
    std::unique_ptr<QProcess> m_process; // the running server
};

/** An SQLite database in a temporary file, run by the sqlite3 program. */
class SqliteServer final : public SqlServer {
public:
    SqliteServer();

    QString name() const override { return QStringLiteral("SQLite"); }
    Started start() override;
    ToolResult run(const QByteArray& sql) override;

protected:
    QString textType() const override { return QStringLiteral("TEXT"); }
    ToolResult select(const QByteArray& sql) override;

private:
    QString m_program;
    QTemporaryDir m_dir;
};

} // namespace db

/** Starts `server`; skips the test when its programs are missing, outside CI; else fails. */
#define START_SERVER_OR_SKIP(server)                                                               \
    do {                                                                                           \
        const db::Started started_ = (server).start();                                             \
        if (!started_.running && started_.missing && !db::inCi())                                  \
            GTEST_SKIP() << started_.reason.toStdString();                                         \
        ASSERT_TRUE(started_.running)                                                              \
            << (server).name().toStdString() << ": " << started_.reason.toStdString();             \
    } while (false)

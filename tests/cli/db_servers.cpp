// SPDX-License-Identifier: MIT
#include "db_servers.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace db {
namespace {

constexpr int ToolTimeoutMs = 60'000;

/**
 * Lets the child give up root for nobody before it starts the program: the servers refuse to
 * run as root. The folder must be nobody's already.
 */
void runAsNobody(QProcess& process) {
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 0;
    const gid_t gid = nobody ? nobody->pw_gid : 0;
    process.setChildProcessModifier([uid, gid] {
        if (uid == 0 || ::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(127);
    });
}

/** `program` run in `folder`, `input` its standard input, as nobody if `asNobody`. */
ToolResult runTool(const QString& program, const QStringList& args, const QString& folder,
                   const QByteArray& input = {}, bool asNobody = false) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    if (asNobody)
        runAsNobody(process);
    process.start(program, args);
    process.write(input);
    process.closeWriteChannel();
    ToolResult result;
    result.finished = process.waitForFinished(ToolTimeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    if (process.error() == QProcess::FailedToStart)
        result.err += process.errorString().toUtf8();
    if (result.finished && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

/**
 * When the tests run as root, gives `folder` to nobody, as whom the server then runs; a text
 * that says why not when that fails.
 */
QString giveToNobodyIfRoot(const QTemporaryDir& folder, bool& asNobody) {
    if (!folder.isValid())
        return QStringLiteral("cannot make a folder in /tmp");
    if (::geteuid() != 0)
        return {};
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        return QStringLiteral("running as root, and there is no user nobody to run as");
    if (::chown(QFile::encodeName(folder.path()).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
        return QStringLiteral("cannot give the temporary folder to nobody");
    asNobody = true;
    return {};
}

Started missing(QString reason) {
    return {false, true, std::move(reason)};
}

Started failed(QString reason) {
    return {false, false, std::move(reason)};
}

QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

/** A program in the folders Debian puts it, also those not on a normal user's PATH. */
QString findProgram(const char* name) {
    const QString found = QStandardPaths::findExecutable(QLatin1String(name));
    if (!found.isEmpty())
        return found;
    return QStandardPaths::findExecutable(QLatin1String(name),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

/** A value of the text the query of `rows` writes: `\N` for NULL, else with \\, \t, \n, \r. */
Value unescaped(const QString& field) {
    if (field == QLatin1String("\\N"))
        return std::nullopt;
    QString value;
    value.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != u'\\' || i + 1 == field.size()) {
            value += field[i];
            continue;
        }
        switch (field[++i].unicode()) {
        case u't':
            value += u'\t';
            break;
        case u'n':
            value += u'\n';
            break;
        case u'r':
            value += u'\r';
            break;
        default:
            value += field[i];
        }
    }
    return value;
}

} // namespace

bool inCi() {
    return qgetenv("CI") == "true";
}

ToolResult SqlServer::runFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ToolResult result;
        result.err = "cannot read " + QFile::encodeName(path);
        return result;
    }
    // On standard input: the server's user may not reach the file.
    return run(file.readAll());
}

std::optional<Rows> SqlServer::rows(const QString& table, const QStringList& columns,
                                    const QString& orderBy, std::string* error) {
    // Each value as one line's field, whatever it holds: NULL as \N, and the characters that
    // would end a field or a line written out as escapes. Every server here takes these string
    // literals as they are, a tab and a line break in them too.
    QStringList values;
    for (const QString& column : columns)
        values << QStringLiteral("CASE WHEN (%1) IS NULL THEN '\\N' ELSE "
                                 "replace(replace(replace(replace(CAST((%1) AS %2), '\\', '\\\\'), "
                                 "'\t', '\\t'), '\n', '\\n'), '\r', '\\r') END")
                      .arg(column, textType());
    QString sql = QStringLiteral("SELECT ") + values.join(QLatin1String(", ")) +
                  QStringLiteral(" FROM ") + table;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    const ToolResult result = select(sql.toUtf8() + ";\n");
    const auto fail = [&](const std::string& why) -> std::optional<Rows> {
        if (error)
            *error = name().toStdString() + ": " + why;
        return std::nullopt;
    };
    if (!result.ok())
        return fail(result.what());
    Rows rows;
    QString text = QString::fromUtf8(result.out);
    if (text.isEmpty())
        return rows;
    if (text.endsWith(u'\n'))
        text.chop(1);
    for (const QString& line : text.split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() != columns.size())
            return fail("a row of " + std::to_string(fields.size()) + " values for " +
                        std::to_string(columns.size()) + " columns: " + line.toStdString());
        Row row;
        for (const QString& field : fields)
            row << unescaped(field);
        rows << row;
    }
    return rows;
}

// PostgreSQL

namespace {

/** The newest PostgreSQL server's programs of Debian's postgresql package, or nothing. */
QString postgresBinaries() {
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql"))
                               .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& version : versions) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(version);
        if (QFile::exists(bin + "initdb") && QFile::exists(bin + "pg_ctl") &&
            QFile::exists(bin + "postgres") && QFile::exists(bin + "psql"))
            return bin;
    }
    return {};
}

} // namespace

PostgresServer::PostgresServer() : m_bin(postgresBinaries()) {}

PostgresServer::~PostgresServer() {
    // Also after a start that said it failed: a server may run all the same.
    if (m_made)
        tool("pg_ctl", {"stop", "-D", data(), "-m", "immediate", "-w"});
}

QString PostgresServer::data() const {
    return m_dir.filePath(QStringLiteral("data"));
}

Started PostgresServer::start() {
    if (m_bin.isEmpty())
        return missing(QStringLiteral("PostgreSQL's server programs are not installed under "
                                      "/usr/lib/postgresql/*/bin (scripts/setup.sh installs "
                                      "postgresql)"));
    if (const QString fault = giveToNobodyIfRoot(m_dir, m_asNobody); !fault.isEmpty())
        return failed(fault);
    const ToolResult init = tool("initdb", {"-D", data(), "-A", "trust", "-U", "postgres", "-E",
                                            "UTF8", "--locale=C", "--no-sync"});
    if (!init.ok())
        return failed("initdb: " + QString::fromUtf8(init.out + init.err));
    m_made = true;
    // The socket in the folder, whose short name keeps its path within 107 bytes; no TCP.
    const ToolResult started =
        tool("pg_ctl", {"start", "-D", data(), "-w", "-l", m_dir.filePath("server.log"), "-o",
                        "-k " + m_dir.path() + " -c listen_addresses='' -c fsync=off"});
    if (!started.ok())
        return failed("pg_ctl start: " + QString::fromUtf8(started.out + started.err) +
                      fileText(m_dir.filePath("server.log")));
    return {true, false, {}};
}

ToolResult PostgresServer::psql(QStringList args, const QByteArray& input) {
    args = QStringList{"-X",       "-h", m_dir.path(),     "-U", "postgres", "-d",
                       "postgres", "-v", "ON_ERROR_STOP=1"} +
           args;
    return tool("psql", args, input);
}

ToolResult PostgresServer::run(const QByteArray& sql) {
    return psql({"-q"}, sql);
}

ToolResult PostgresServer::select(const QByteArray& sql) {
    return psql({"-q", "-At", "-F", "\t"}, sql);
}

ToolResult PostgresServer::tool(const char* name, QStringList args, const QByteArray& input) {
    return runTool(m_bin + QLatin1String(name), std::move(args), m_dir.path(), input, m_asNobody);
}

// MariaDB

MariadbServer::MariadbServer()
    : m_installDb(findProgram("mariadb-install-db")), m_server(findProgram("mariadbd")),
      m_client(findProgram("mariadb")), m_admin(findProgram("mariadb-admin")) {}

MariadbServer::~MariadbServer() {
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    runTool(m_admin, {"--no-defaults", "-S", socket(), "-u", "root", "shutdown"}, m_dir.path());
    if (!m_process->waitForFinished(ToolTimeoutMs)) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

QString MariadbServer::socket() const {
    return m_dir.filePath(QStringLiteral("s"));
}

Started MariadbServer::start() {
    if (m_installDb.isEmpty() || m_server.isEmpty() || m_client.isEmpty() || m_admin.isEmpty())
        return missing(QStringLiteral("MariaDB's programs (mariadb-install-db, mariadbd, "
                                      "mariadb, mariadb-admin) are not installed "
                                      "(scripts/setup.sh installs mariadb-server)"));
    if (const QString fault = giveToNobodyIfRoot(m_dir, m_asNobody); !fault.isEmpty())
        return failed(fault);
    const QString data = m_dir.filePath(QStringLiteral("data"));
    // root without a password, whom only the socket reaches.
    const ToolResult init = runTool(m_installDb,
                                    {"--no-defaults", "--datadir=" + data,
                                     "--auth-root-authentication-method=normal", "--skip-test-db"},
                                    m_dir.path(), {}, m_asNobody);
    if (!init.ok())
        return failed("mariadb-install-db: " + QString::fromUtf8(init.out + init.err));

    const QString log = m_dir.filePath(QStringLiteral("server.log"));
    m_process = std::make_unique<QProcess>();
    m_process->setWorkingDirectory(m_dir.path());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    if (m_asNobody)
        runAsNobody(*m_process);
    // Small and without waiting for the disk: the data is gone at the end anyway.
    m_process->start(m_server, {"--no-defaults", "--datadir=" + data, "--socket=" + socket(),
                                "--skip-networking", "--pid-file=" + m_dir.filePath("pid"),
                                "--log-error=" + log, "--character-set-server=utf8mb4",
                                "--collation-server=utf8mb4_bin", "--innodb-buffer-pool-size=32M",
                                "--innodb-flush-log-at-trx-commit=0", "--skip-log-bin"});
    if (!m_process->waitForStarted())
        return failed("mariadbd: " + m_process->errorString());
    // The server answers once it has opened its tables; until then a ping fails.
    for (int waited = 0;; waited += 100) {
        if (m_process->waitForFinished(100))
            return failed("mariadbd stopped: " + fileText(log));
        const ToolResult ping =
            runTool(m_admin, {"--no-defaults", "-S", socket(), "-u", "root", "ping"}, m_dir.path());
        if (ping.ok())
            break;
        if (waited > ToolTimeoutMs)
            return failed("mariadbd does not answer: " + fileText(log));
    }
    const ToolResult made = runTool(
        m_client, {"--no-defaults", "-S", socket(), "-u", "root", "-e", "CREATE DATABASE quelbrix"},
        m_dir.path());
    if (!made.ok())
        return failed("CREATE DATABASE: " + QString::fromUtf8(made.out + made.err));
    return {true, false, {}};
}

ToolResult MariadbServer::client(QStringList args, const QByteArray& input) {
    // In batch mode the client stops at a script's first error.
    args =
        QStringList{
            "--no-defaults", "-S", socket(),  "-u", "root", "--default-character-set=utf8mb4",
            "--batch",       "-D", "quelbrix"} +
        args;
    return runTool(m_client, args, m_dir.path(), input);
}

ToolResult MariadbServer::run(const QByteArray& sql) {
    return client({}, sql);
}

ToolResult MariadbServer::select(const QByteArray& sql) {
    // The query's backslashes are themselves, names may be in double quotes; the values come
    // as they are, without the client's escapes.
    return client({"--raw", "--skip-column-names"},
                  "SET SESSION sql_mode = 'ANSI_QUOTES,NO_BACKSLASH_ESCAPES';\n" + sql);
}

// SQLite

SqliteServer::SqliteServer() : m_program(findProgram("sqlite3")) {}

Started SqliteServer::start() {
    if (m_program.isEmpty())
        return missing(
            QStringLiteral("sqlite3 is not installed (scripts/setup.sh installs sqlite3)"));
    if (!m_dir.isValid())
        return failed(QStringLiteral("cannot make a temporary folder"));
    return {true, false, {}};
}

ToolResult SqliteServer::run(const QByteArray& sql) {
    return runTool(m_program, {"-bail", "-batch", m_dir.filePath(QStringLiteral("db.sqlite"))},
                   m_dir.path(), sql);
}

ToolResult SqliteServer::select(const QByteArray& sql) {
    return runTool(m_program,
                   {"-bail", "-batch", "-list", "-noheader", "-separator", "\t",
                    m_dir.filePath(QStringLiteral("db.sqlite"))},
                   m_dir.path(), sql);
}

} // namespace db

#include "VudeSync/ModelContainer.h"

#include "Platform/Core/AtomicFile.h"
#include "VudeSync/ModelContext.h"

#include <QMetaObject>

#include <algorithm>

namespace {

constexpr std::int64_t kApplicationID = ModelContainer::applicationID;
constexpr std::string_view kVersionKey = "schemaVersion";

template <typename Value>
struct IsOptional : std::false_type {};
template <typename Value>
struct IsOptional<std::optional<Value>> : std::true_type {};

std::string sqlName(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

template <StoredModel Model>
std::string tableDefinition()
{
    const auto entity = sqlName(ModelTraits<Model>::entityName);
    std::string sql = "CREATE TABLE " + entity
        + " (Z_PK INTEGER PRIMARY KEY AUTOINCREMENT, Z_RECORDNAME TEXT NOT NULL UNIQUE";
    forEachAttribute<Model>([&](auto, const auto& attribute) {
        using Value = typename std::decay_t<decltype(attribute)>::value_type;
        sql += ", " + sqlName(attribute.name) + " " + std::string(ColumnCodec<Value>::sqlType);
        if constexpr (!IsOptional<Value>::value)
            sql += " NOT NULL DEFAULT " + ColumnCodec<Value>::sqlDefault(Model{}.*(attribute.member));
    });
    if constexpr (requires { ModelTraits<Model>::noteColumn; })
        sql += ", " + sqlName(ModelTraits<Model>::noteColumn) + " INTEGER REFERENCES "
            + sqlName(ModelTraits<SyncedNote>::entityName) + "(Z_PK) ON DELETE CASCADE";
    sql += ");\n";
    // uuid is an ordinary, repeatable attribute: indexed for look-ups, never unique.
    sql += "CREATE INDEX " + sqlName(std::string(ModelTraits<Model>::entityName) + "_uuid") + " ON " + entity
        + "(\"uuid\");\n";
    if constexpr (requires { ModelTraits<Model>::noteColumn; })
        sql += "CREATE INDEX " + sqlName(std::string(ModelTraits<Model>::entityName) + "_note") + " ON " + entity
            + "(" + sqlName(ModelTraits<Model>::noteColumn) + ");\n";
    return sql;
}

std::string schemaDefinition()
{
    std::string sql = "CREATE TABLE Z_METADATA (Z_KEY TEXT PRIMARY KEY, Z_VALUE TEXT NOT NULL);\n";
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((sql += tableDefinition<std::tuple_element_t<I, VudeSchema::Models>>()), ...);
    }(std::make_index_sequence<std::tuple_size_v<VudeSchema::Models>>{});
    return sql;
}

/// Creates the tables when the file holds none yet. The check runs inside the
/// write transaction, so two processes opening a new store at once cannot
/// both create it.
Expected<void, std::string> createSchemaIfEmpty(SqliteDatabase& database)
{
    auto begun = database.execute("BEGIN IMMEDIATE");
    if (!begun)
        return unexpected(begun.error());
    auto tableCount = database.queryInteger("SELECT count(*) FROM sqlite_master");
    if (!tableCount) {
        (void)database.execute("ROLLBACK");
        return unexpected(tableCount.error());
    }
    if (tableCount->value_or(0) == 0) {
        std::string sql = schemaDefinition();
        sql += "INSERT INTO Z_METADATA VALUES ('" + std::string(kVersionKey) + "', '"
            + VudeSchema::versionIdentifier.toString() + "');\n";
        sql += "PRAGMA application_id = " + std::to_string(kApplicationID) + ";";
        auto created = database.execute(sql);
        if (!created) {
            (void)database.execute("ROLLBACK");
            return unexpected("Could not create the store: " + created.error());
        }
    }
    auto committed = database.execute("COMMIT");
    if (!committed) {
        (void)database.execute("ROLLBACK");
        return unexpected(committed.error());
    }
    return {};
}

/// Refuses, before anything is written, a file that is not a database or is
/// a database of another program: one that carries another program's
/// application id, tables or not, or tables without ours. Returns whether the
/// file holds tables; a new or empty file is ours to take.
Expected<bool, std::string> checkOwnership(SqliteDatabase& database)
{
    auto tableCount = database.queryInteger("SELECT count(*) FROM sqlite_master");
    if (!tableCount)
        return unexpected(tableCount.error());
    auto applicationID = database.queryInteger("PRAGMA application_id");
    if (!applicationID)
        return unexpected(applicationID.error());
    const bool hasTables = tableCount->value_or(0) != 0;
    const std::int64_t owner = applicationID->value_or(0);
    if (owner != kApplicationID && (owner != 0 || hasTables))
        return unexpected(std::string("The file is a database of another program, not a Vude store."));
    return hasTables;
}

/// The steps of the migration plan, each written out as it was when that
/// version came: what a stage does must not change with later schemas.
std::string_view stageSQL(const MigrationStage& stage)
{
    if (stage.from == VudeSchemaV1::versionIdentifier && stage.to == VudeSchemaV2::versionIdentifier)
        return "ALTER TABLE \"SyncedNoteRevision\" ADD COLUMN \"ancestry\" TEXT;";
    return {};
}

/// The schema version the store says it has.
Expected<SchemaVersion, std::string> storedVersion(SqliteDatabase& database)
{
    auto statement = database.prepare("SELECT Z_VALUE FROM Z_METADATA WHERE Z_KEY = ?");
    if (!statement)
        return unexpected("The store has no schema version: " + statement.error());
    statement->bindText(1, kVersionKey);
    auto row = statement->step();
    if (!row)
        return unexpected(row.error());
    if (!*row)
        return unexpected(std::string("The store has no schema version."));
    const auto text = statement->textColumn(0);
    const auto version = SchemaVersion::parse(text);
    if (!version)
        return unexpected("The store's schema version \"" + text + "\" cannot be read.");
    return *version;
}

/// Accepts the current version and every earlier one the migration plan
/// lists (it is brought up to date when it opens); anything else, a newer
/// version above all, is left untouched.
Expected<void, std::string> checkExistingSchema(SqliteDatabase& database)
{
    auto version = storedVersion(database);
    if (!version)
        return unexpected(version.error());
    const auto& known = VudeMigrationPlan::schemas;
    if (std::find(known.begin(), known.end(), *version) != known.end())
        return {};
    return unexpected("The store has schema version " + version->toString() + ", which this version of Vude ("
                      + VudeSchema::versionIdentifier.toString() + ") cannot open.");
}

/// Brings a store of an earlier version up to the current one, stage by
/// stage, in one write transaction: another process opening it at once finds
/// it either as it was or migrated, and a failure leaves it as it was.
Expected<void, std::string> migrateToCurrentSchema(SqliteDatabase& database)
{
    if (auto current = storedVersion(database); current && *current == VudeSchema::versionIdentifier)
        return {};
    auto begun = database.execute("BEGIN IMMEDIATE");
    if (!begun)
        return unexpected(begun.error());
    const auto fail = [&database](const std::string& error) -> Expected<void, std::string> {
        (void)database.execute("ROLLBACK");
        return unexpected("Could not bring the store up to date: " + error);
    };
    auto version = storedVersion(database);
    if (!version)
        return fail(version.error());
    while (!(*version == VudeSchema::versionIdentifier)) {
        const auto stage = std::find_if(VudeMigrationPlan::stages.begin(), VudeMigrationPlan::stages.end(),
                                        [&](const MigrationStage& each) { return each.from == *version; });
        if (stage == VudeMigrationPlan::stages.end())
            return fail("no step from schema version " + version->toString());
        if (auto stepped = database.execute(stageSQL(*stage)); !stepped)
            return fail(stepped.error());
        auto recorded = database.prepare("UPDATE Z_METADATA SET Z_VALUE = ? WHERE Z_KEY = ?");
        if (!recorded)
            return fail(recorded.error());
        const std::string to = stage->to.toString();
        recorded->bindText(1, to);
        recorded->bindText(2, kVersionKey);
        if (auto ran = recorded->run(); !ran)
            return fail(ran.error());
        *version = stage->to;
    }
    if (auto committed = database.execute("COMMIT"); !committed)
        return fail(committed.error());
    return {};
}

/// The store holds the user's notes and to-dos, and its write-ahead log the
/// latest of them: only the owner may read any of its files. Called once the
/// file is known to be ours and before anything is written to it: a new file
/// SQLite made readable by all, and files an earlier version left so, are
/// made private; SQLite gives a log and shared-memory file it makes later the
/// store file's mode. Best effort: a file this user cannot change opens (or
/// fails to) as it would have.
void restrictStoreFilesToOwner(const std::filesystem::path& url)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        (void)AtomicFile::restrictToOwner(url.string() + suffix);
}

} // namespace

Expected<void, std::string> ModelContainer::configureConnection(SqliteDatabase& database,
                                                                std::chrono::milliseconds busyTimeout)
{
    database.setBusyTimeout(busyTimeout);
    auto mode = database.prepare("PRAGMA journal_mode = WAL");
    if (!mode)
        return unexpected(mode.error());
    auto row = mode->step();
    if (!row)
        return unexpected(row.error());
    if (!*row || mode->textColumn(0) != "wal")
        return unexpected(std::string("The store's folder does not support a write-ahead log."));
    // In WAL mode, NORMAL loses nothing when the process dies; only a power
    // failure can take back the last commits.
    // Reading through a memory map spares a system call per page when another
    // connection's write makes this one read the table again.
    return database.execute("PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON; PRAGMA mmap_size = 268435456;");
}

Expected<std::unique_ptr<ModelContainer>, std::string> ModelContainer::open(ModelConfiguration configuration)
{
    auto database = SqliteDatabase::open(configuration.url);
    if (!database)
        return unexpected("Could not open the store at " + configuration.url.string() + ": " + database.error());
    database->setBusyTimeout(configuration.busyTimeout);
    auto owned = checkOwnership(*database);
    if (!owned)
        return unexpected("Could not open the store at " + configuration.url.string() + ": " + owned.error());
    // An existing store is checked before the connection is configured:
    // switching the journal mode rewrites the file's header.
    if (*owned) {
        if (auto checked = checkExistingSchema(*database); !checked)
            return unexpected(checked.error());
    }
    restrictStoreFilesToOwner(configuration.url);
    auto configured = configureConnection(*database, configuration.busyTimeout);
    if (!configured)
        return unexpected("Could not open the store at " + configuration.url.string() + ": " + configured.error());

    auto created = createSchemaIfEmpty(*database);
    if (!created)
        return unexpected("Could not read the store at " + configuration.url.string() + ": " + created.error());
    auto checked = checkExistingSchema(*database);
    if (!checked)
        return unexpected(checked.error());
    if (auto migrated = migrateToCurrentSchema(*database); !migrated)
        return unexpected("Could not open the store at " + configuration.url.string() + ": " + migrated.error());
    return std::unique_ptr<ModelContainer>(new ModelContainer(std::move(configuration), std::move(*database)));
}

ModelContainer::ModelContainer(ModelConfiguration configuration, SqliteDatabase database)
    : m_configuration(std::move(configuration)), m_database(std::move(database))
{
}

ModelContainer::~ModelContainer() = default;

std::unique_ptr<ModelContext> ModelContainer::makeContext()
{
    return std::make_unique<ModelContext>(*this);
}

void ModelContainer::noteLocalSave()
{
    emit localSave();
}

void ModelContainer::postRemoteChange()
{
    // Queued to this object's thread, so a post from the mirror's thread still
    // reaches the observers on the main thread.
    QMetaObject::invokeMethod(this, &ModelContainer::remoteChange, Qt::AutoConnection);
}

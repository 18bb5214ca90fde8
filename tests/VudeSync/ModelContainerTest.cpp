#include "StoreFixture.h"

#include "TestSupport.h"

#include "VudeSync/DidoDivuzerore.h"

#include <QSignalSpy>
#include <QThread>

#include <fstream>
#include <map>
#include <sstream>

namespace {

std::string fileContents(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// What a rewrite of a database moves first: its size, the journal-mode bytes
// (18 and 19, 1 for a rollback journal, 2 for WAL) and the change counter.
std::string headerSummary(const std::string& file)
{
    if (file.size() < 100 || !file.starts_with("SQLite format 3"))
        return std::to_string(file.size()) + " bytes";
    const auto byte = [&file](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(file[at])); };
    const unsigned counter = byte(24) << 24 | byte(25) << 16 | byte(26) << 8 | byte(27);
    return "{" + std::to_string(file.size()) + " bytes, journal " + std::to_string(byte(18)) + "/"
        + std::to_string(byte(19)) + ", change counter " + std::to_string(counter) + "}";
}

} // namespace

using ModelContainerTest = StoreFixture;

TEST_F(ModelContainerTest, KeepsTheWriteAheadLogBesideTheStoreUnderItsCompanionNames)
{
    auto context = container->makeContext();
    context->insert(std::make_shared<SyncedTodo>());
    ASSERT_TRUE(context->save().has_value());

    EXPECT_TRUE(std::filesystem::exists(folder() / "Vude.store"));
    EXPECT_TRUE(std::filesystem::exists(folder() / "Vude.store-wal"));
    EXPECT_TRUE(std::filesystem::exists(folder() / "Vude.store-shm"));
}

// The store and its write-ahead log hold the note's text: no other user may
// read them, whatever the umask, and a store made readable before is closed
// when it opens.
TEST_F(ModelContainerTest, OnlyTheOwnerMayReadTheStoreAndItsCompanions)
{
    const auto modeOf = [](const std::filesystem::path& path) {
        return static_cast<unsigned>(std::filesystem::status(path).permissions() & std::filesystem::perms::all);
    };
    const auto saveOne = [](ModelContainer& store) {
        auto context = store.makeContext();
        context->insert(std::make_shared<SyncedTodo>());
        ASSERT_TRUE(context->save().has_value());
    };
    saveOne(*container);
    for (const char* name : {"Vude.store", "Vude.store-wal", "Vude.store-shm"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(folder() / name));
        EXPECT_EQ(modeOf(folder() / name), 0600u) << "a new store";
    }

    // As an earlier version left them, the log still there (the container
    // holds it open): readable by all.
    for (const char* name : {"Vude.store", "Vude.store-wal", "Vude.store-shm"})
        std::filesystem::permissions(folder() / name, std::filesystem::perms(0644));
    auto again = openContainer();
    ASSERT_NE(again, nullptr);
    saveOne(*again);
    for (const char* name : {"Vude.store", "Vude.store-wal", "Vude.store-shm"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(modeOf(folder() / name), 0600u) << "a store an earlier version left readable";
    }
}

TEST_F(ModelContainerTest, ReopensWithTheRowsAndTheSchemaVersion)
{
    auto context = container->makeContext();
    context->insert(std::make_shared<SyncedTimer>(Uuid::random(), "Tea", 180, 0));
    ASSERT_TRUE(context->save().has_value());
    context.reset();
    container.reset();

    auto reopened = openContainer();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->schemaVersion().toString(), "1.1.0");
    auto timers = reopened->makeContext()->fetchAll<SyncedTimer>();
    ASSERT_TRUE(timers.has_value());
    ASSERT_EQ(timers->size(), 1u);
    EXPECT_EQ(timers->front()->label, "Tea");
}

TEST_F(ModelContainerTest, TheSchemaHasTwoVersionsAndOneStepBetweenThem)
{
    EXPECT_EQ(VudeSchemaV1::versionIdentifier, (SchemaVersion{1, 0, 0}));
    EXPECT_EQ(VudeSchemaV2::versionIdentifier, (SchemaVersion{1, 1, 0}));
    EXPECT_EQ(VudeSchema::versionIdentifier, VudeSchemaV2::versionIdentifier) << "the current one";
    EXPECT_EQ(VudeMigrationPlan::schemas,
              (std::array<SchemaVersion, 2>{VudeSchemaV1::versionIdentifier, VudeSchemaV2::versionIdentifier}));
    ASSERT_EQ(VudeMigrationPlan::stages.size(), 1u);
    EXPECT_EQ(VudeMigrationPlan::stages[0].from, VudeSchemaV1::versionIdentifier);
    EXPECT_EQ(VudeMigrationPlan::stages[0].to, VudeSchemaV2::versionIdentifier);
    const std::array<std::string_view, 5> expected{"SyncedTodo", "SyncedNote", "SyncedNoteRevision", "SyncedTimer",
                                                   "SyncedShortcut"};
    EXPECT_EQ(VudeSchema::modelNames, expected);
}

// A store the first version wrote (tests/VudeSync/fixtures/schema-1.0.0.store,
// made by that version: revisions without an ancestry) opens brought up to
// date, every row and value kept, takes an ancestry afterwards, and reopens.
TEST_F(ModelContainerTest, AStoreOfTheFirstVersionIsBroughtUpToDateKeepingEveryRow)
{
    container.reset();
    std::filesystem::remove(storeURL());
    const std::filesystem::path fixture =
        testsupport::sourceDir().toStdString() + "/tests/VudeSync/fixtures/schema-1.0.0.store";
    std::filesystem::copy_file(fixture, storeURL());
    std::filesystem::permissions(storeURL(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    container = openContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->schemaVersion().toString(), "1.1.0");
    auto context = container->makeContext();
    const Date at = kReferenceDate + std::chrono::hours(24 * 365);

    auto notes = context->fetchAll<SyncedNote>();
    ASSERT_TRUE(notes.has_value());
    ASSERT_EQ(notes->size(), 1u);
    EXPECT_EQ(notes->front()->uuid.toString(), "00000000-0000-0000-0000-00006E6F7465");
    EXPECT_EQ(notes->front()->title, "Notes");
    EXPECT_EQ(notes->front()->updatedAt, at);
    auto revisions = context->fetchAll<SyncedNoteRevision>();
    ASSERT_TRUE(revisions.has_value());
    ASSERT_EQ(revisions->size(), 2u);
    std::map<std::string, std::shared_ptr<SyncedNoteRevision>> byDevice;
    for (const auto& revision : *revisions)
        byDevice[revision->deviceID] = revision;
    ASSERT_EQ(byDevice.count("desk"), 1u);
    ASSERT_EQ(byDevice.count("laptop"), 1u);
    EXPECT_EQ(byDevice["desk"]->text, "shopping\nmilk\nbread\n");
    EXPECT_EQ(byDevice["desk"]->uuid.toString(), "11111111-1111-1111-1111-111111111111");
    EXPECT_EQ(byDevice["desk"]->editedAt, at);
    EXPECT_EQ(byDevice["laptop"]->text, "shopping\nmilk\nbread\neggs\n");
    EXPECT_EQ(byDevice["laptop"]->editedAt, at + std::chrono::seconds(5));
    for (const auto& revision : *revisions) {
        EXPECT_EQ(revision->ancestry, std::nullopt);
        EXPECT_EQ(revision->note(), notes->front());
    }
    auto todos = context->fetchAll<SyncedTodo>();
    ASSERT_TRUE(todos.has_value());
    ASSERT_EQ(todos->size(), 1u);
    const auto& todo = *todos->front();
    EXPECT_EQ(todo.title, "Call the bank");
    EXPECT_TRUE(todo.isDone);
    EXPECT_TRUE(todo.isFavorite);
    EXPECT_EQ(todo.createdAt, at);
    EXPECT_EQ(todo.completedAt, std::optional<Date>(at + std::chrono::seconds(60)));
    EXPECT_EQ(todo.sortIndex, 2);
    EXPECT_EQ(todo.deviceID, "desk");
    auto timers = context->fetchAll<SyncedTimer>();
    ASSERT_TRUE(timers.has_value());
    ASSERT_EQ(timers->size(), 1u);
    EXPECT_EQ(timers->front()->label, "Tea");
    EXPECT_EQ(timers->front()->total, 240.0);
    auto shortcuts = context->fetchAll<SyncedShortcut>();
    ASSERT_TRUE(shortcuts.has_value());
    ASSERT_EQ(shortcuts->size(), 1u);
    EXPECT_EQ(shortcuts->front()->shortcutName, "Backup");
    EXPECT_EQ(shortcuts->front()->customName, std::optional<std::string>("Back up"));
    EXPECT_EQ(shortcuts->front()->textInput, std::optional<std::string>("home"));

    // The merge of the two revisions shows what the store held.
    const ManualClock clock(at + std::chrono::hours(1));
    DidoDivuzerore desk(container->makeContext(), "desk", clock);
    EXPECT_EQ(desk.noteText(), "shopping\nmilk\nbread\neggs\n");

    byDevice["desk"]->ancestry = R"([{"deviceID":"laptop","text":"agreed"}])";
    ASSERT_TRUE(context->save().has_value());
    context.reset();
    container.reset();
    container = openContainer();
    ASSERT_NE(container, nullptr);
    auto reread = container->makeContext()->fetch<SyncedNoteRevision>(byDevice["desk"]->uuid);
    ASSERT_TRUE(reread.has_value());
    ASSERT_EQ(reread->size(), 1u);
    EXPECT_EQ(reread->front()->ancestry, std::optional<std::string>(R"([{"deviceID":"laptop","text":"agreed"}])"));
    EXPECT_EQ(countOnStore(storeURL(), "SyncedNoteRevision"), 2);
}

TEST(SchemaVersionTest, ParsesOnlyThreeWholeNumbers)
{
    const struct {
        const char* text;
        std::optional<SchemaVersion> expected;
    } cases[] = {
        {"1.0.0", SchemaVersion{1, 0, 0}},
        {"2.10.3", SchemaVersion{2, 10, 3}},
        {"1.0", std::nullopt},
        {"1.0.0.0", std::nullopt},
        {"1.-1.0", std::nullopt},
        {"a.b.c", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const auto parsed = SchemaVersion::parse(row.text);
        ASSERT_EQ(parsed.has_value(), row.expected.has_value());
        if (parsed) {
            EXPECT_EQ(*parsed, *row.expected);
        }
    }
}

class ModelContainerRefusalTest : public testing::Test {
protected:
    QTemporaryDir m_folder;
    std::filesystem::path storeURL() const { return std::filesystem::path(m_folder.path().toStdString()) / "Vude.store"; }
};

TEST_F(ModelContainerRefusalTest, RefusesFilesItCannotOwnAndLeavesThemAsTheyWere)
{
    const struct {
        const char* why;
        std::function<void(const std::filesystem::path&)> make;
        const char* messagePart;
    } cases[] = {
        {"not a database",
         [](const auto& path) { std::ofstream(path, std::ios::binary) << std::string(4096, 'x'); },
         "not a database"},
        {"another program's database",
         [](const auto& path) { executeOnStore(path, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep');"); },
         "another program"},
        {"a store of a newer schema",
         [](const auto& path) {
             ModelConfiguration configuration;
             configuration.url = path;
             ASSERT_TRUE(ModelContainer::open(configuration).has_value());
             executeOnStore(path, "UPDATE Z_METADATA SET Z_VALUE = '2.0.0' WHERE Z_KEY = 'schemaVersion';"
                                  "PRAGMA wal_checkpoint(TRUNCATE);");
         },
         "2.0.0"},
        {"a store of a newer schema, in rollback-journal mode",
         [](const auto& path) {
             ModelConfiguration configuration;
             configuration.url = path;
             ASSERT_TRUE(ModelContainer::open(configuration).has_value());
             executeOnStore(path, "UPDATE Z_METADATA SET Z_VALUE = '2.0.0' WHERE Z_KEY = 'schemaVersion';"
                                  "PRAGMA journal_mode = DELETE;");
         },
         "2.0.0"},
        {"a Vude store without its metadata, in rollback-journal mode",
         [](const auto& path) {
             ModelConfiguration configuration;
             configuration.url = path;
             ASSERT_TRUE(ModelContainer::open(configuration).has_value());
             executeOnStore(path, "DROP TABLE Z_METADATA; PRAGMA journal_mode = DELETE;");
         },
         "no schema version"},
        {"another program's database without tables",
         [](const auto& path) { executeOnStore(path, "PRAGMA application_id = 1095779924;"); },
         "another program"},
        {"another program's database without tables, in WAL mode",
         [](const auto& path) { executeOnStore(path, "PRAGMA application_id = 42; PRAGMA journal_mode = WAL;"); },
         "another program"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.why);
        std::filesystem::remove(storeURL());
        std::filesystem::remove(storeURL().string() + "-wal");
        std::filesystem::remove(storeURL().string() + "-shm");
        row.make(storeURL());
        const auto before = fileContents(storeURL());

        ModelConfiguration configuration;
        configuration.url = storeURL();
        const auto opened = ModelContainer::open(configuration);

        ASSERT_FALSE(opened.has_value());
        EXPECT_NE(opened.error().find(row.messagePart), std::string::npos) << opened.error();
        const auto after = fileContents(storeURL());
        EXPECT_TRUE(after == before) << "rewritten: " << headerSummary(before) << " became " << headerSummary(after);
        EXPECT_FALSE(std::filesystem::exists(storeURL().string() + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(storeURL().string() + "-journal"));
    }
}

TEST_F(ModelContainerRefusalTest, TakesAnEmptyFileAsANewStore)
{
    std::ofstream(storeURL(), std::ios::binary).flush();
    ModelConfiguration configuration;
    configuration.url = storeURL();
    const auto opened = ModelContainer::open(configuration);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    EXPECT_TRUE((*opened)->makeContext()->fetchAll<SyncedTodo>().has_value());
}

TEST_F(ModelContainerRefusalTest, ReportsAMissingFolder)
{
    ModelConfiguration configuration;
    configuration.url = storeURL().parent_path() / "missing" / "Vude.store";
    const auto opened = ModelContainer::open(configuration);
    ASSERT_FALSE(opened.has_value());
    EXPECT_NE(opened.error().find("Vude.store"), std::string::npos);
}

TEST_F(ModelContainerTest, RemembersWhetherItIsMirrored)
{
    EXPECT_FALSE(container->isMirrored());
    ModelConfiguration configuration;
    configuration.url = storeURL();
    configuration.cloudContainerID = "app.ruvudav.notch";
    auto mirrored = ModelContainer::open(configuration);
    ASSERT_TRUE(mirrored.has_value());
    EXPECT_TRUE((*mirrored)->isMirrored());
}

TEST_F(ModelContainerTest, DeliversARemoteChangePostedFromAnotherThreadOnTheMainThread)
{
    QSignalSpy spy(container.get(), &ModelContainer::remoteChange);
    QThread* deliveredOn = nullptr;
    QObject::connect(container.get(), &ModelContainer::remoteChange, container.get(),
                     [&] { deliveredOn = QThread::currentThread(); });

    std::unique_ptr<QThread> mirror(QThread::create([&] { container->postRemoteChange(); }));
    mirror->start();
    mirror->wait();

    ASSERT_TRUE(testsupport::waitUntil([&] { return spy.count() == 1; }));
    EXPECT_EQ(deliveredOn, QThread::currentThread());
}

// The cells of lessons kept after their page is gone, in memory or with all
// but one block in an unnamed temporary file.

#include "listing/lesson_cell_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cli/temporary_folder.h"

namespace tavrin::test {
namespace {

struct Lesson {
    std::string number;
    std::string title;
    std::string path;
};

void add(LessonCellStore& store, const Lesson& lesson) {
    store.add(LessonCells{lesson.number, lesson.title, lesson.path});
}

// Lesson `index` of the store, copied before anything else is asked of it.
Lesson read(const LessonCellStore& store, std::size_t index) {
    const LessonCells cells = store.cells(index);
    return Lesson{std::string(cells.number), std::string(cells.title), std::string(cells.path)};
}

void expect_lesson(const LessonCellStore& store, const std::vector<Lesson>& lessons, std::size_t index,
                   const std::string& context) {
    const Lesson got = read(store, index);
    ASSERT_EQ(got.number, lessons[index].number) << "lesson " << index << ", " << context;
    ASSERT_EQ(got.title, lessons[index].title) << "lesson " << index << ", " << context;
    ASSERT_EQ(got.path, lessons[index].path) << "lesson " << index << ", " << context;
}

// Every lesson read back byte for byte: in order, backwards, by two readers
// of which one goes ahead of the other (as a course's records and the links
// fetched before them), and at random.
void expect_lessons(const LessonCellStore& store, const std::vector<Lesson>& lessons,
                    const std::string& context) {
    ASSERT_EQ(store.size(), lessons.size()) << context;
    ASSERT_EQ(store.failure(), "") << context;
    for (std::size_t index = 0; index < lessons.size(); ++index) {
        expect_lesson(store, lessons, index, context + ", in order");
    }
    for (std::size_t index = lessons.size(); index-- > 0;) {
        expect_lesson(store, lessons, index, context + ", backwards");
    }
    constexpr std::size_t kAhead = 40;
    for (std::size_t index = 0; index < lessons.size(); ++index) {
        expect_lesson(store, lessons, index, context + ", behind");
        if (index + kAhead < lessons.size()) {
            expect_lesson(store, lessons, index + kAhead, context + ", ahead");
        }
    }
    std::vector<std::size_t> order(lessons.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (const std::size_t index : order) {
        expect_lesson(store, lessons, index, context + ", at random");
    }
    EXPECT_EQ(store.failure(), "") << context;
}

// Lessons of varied sizes: empty cells, zero bytes and bytes that are not
// UTF-8 among them, and now and then a title of `long_title` bytes.
std::vector<Lesson> varied_lessons(std::size_t count, std::size_t long_title) {
    std::mt19937 random(11);
    std::vector<Lesson> lessons;
    for (std::size_t index = 0; index < count; ++index) {
        Lesson lesson{
            "第" + std::to_string(index + 1) + "课", {}, "/lesson/" + std::to_string(100000 + index)};
        const std::size_t size = index % 97 == 5 ? long_title : random() % 120;
        for (std::size_t at = 0; at < size; ++at) {
            lesson.title += static_cast<char>(random() % 256);
        }
        if (index % 13 == 0) {
            lesson.number.clear();
        }
        if (index % 17 == 0) {
            lesson.path.clear();
        }
        lessons.push_back(std::move(lesson));
    }
    return lessons;
}

// A folder of the test's own, removed with what it holds.
class Folder {
public:
    const std::string& path() const { return folder_.root(); }
    bool empty() const { return folder_.names().empty(); }

    // The descriptors of this process open on files in the folder.
    std::vector<int> open_files() const {
        std::vector<int> fds;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
            if (!error && target.rfind(path() + "/", 0) == 0) {
                fds.push_back(std::stoi(entry.path().filename().string()));
            }
        }
        return fds;
    }

private:
    TemporaryFolder folder_;
};

struct KeptCase {
    const char* name;
    bool spilling;
    std::size_t block_bytes;
    std::size_t lessons;
    std::size_t long_title;  // bytes of every 97th title
};

TEST(LessonCellStore, GivesBackEveryLessonByteForByte) {
    const KeptCase cases[] = {
        {"in memory, within one block", false, LessonCellStore::kCellBlockBytes, 50, 500},
        {"in memory, across blocks, titles larger than a block", false, LessonCellStore::kCellBlockBytes,
         3000, LessonCellStore::kCellBlockBytes + 4000},
        {"spilling, within one block", true, 1 << 20, 50, 500},
        {"spilling, across many blocks", true, 1024, 5000, 300},
        {"spilling, titles larger than a block", true, 512, 2000, 5000},
        {"spilling, blocks of the usual size", true, LessonCellStore::kCellBlockBytes, 3000,
         LessonCellStore::kCellBlockBytes + 1},
    };
    for (const KeptCase& c : cases) {
        const Folder folder;
        LessonCellStore store =
            c.spilling ? LessonCellStore::spilling(folder.path(), c.block_bytes) : LessonCellStore();
        const std::vector<Lesson> lessons = varied_lessons(c.lessons, c.long_title);
        for (const Lesson& lesson : lessons) {
            add(store, lesson);
        }
        expect_lessons(store, lessons, c.name);
        // Lessons added after some were read back.
        const std::vector<Lesson> more = varied_lessons(c.lessons + 300, c.long_title);
        for (std::size_t index = c.lessons; index < more.size(); ++index) {
            add(store, more[index]);
        }
        expect_lessons(store, more, std::string(c.name) + ", added to after reading");
        // The file of a spilling store has no name: the folder stays empty.
        EXPECT_TRUE(folder.empty()) << c.name;
    }
}

TEST(LessonCellStore, AMovedStoreKeepsItsLessons) {
    const Folder folder;
    const std::vector<Lesson> lessons = varied_lessons(800, 3000);
    for (const bool spilling : {false, true}) {
        LessonCellStore store = spilling ? LessonCellStore::spilling(folder.path(), 1024) : LessonCellStore();
        for (const Lesson& lesson : lessons) {
            add(store, lesson);
        }
        EXPECT_EQ(read(store, 0).path, lessons[0].path);
        LessonCellStore moved(std::move(store));
        expect_lessons(moved, lessons, spilling ? "spilling, moved" : "in memory, moved");
        LessonCellStore assigned =
            spilling ? LessonCellStore::spilling(folder.path(), 1024) : LessonCellStore();
        for (std::size_t index = 0; index < 100; ++index) {
            add(assigned, lessons[index]);
        }
        assigned = std::move(moved);
        if (spilling) {
            EXPECT_EQ(folder.open_files().size(), 1u) << "the file of the store assigned to is closed";
        }
        expect_lessons(assigned, lessons, spilling ? "spilling, assigned" : "in memory, assigned");
    }
    EXPECT_TRUE(folder.open_files().empty()) << "every file is closed with its store";
}

TEST(LessonCellStore, AFolderWhereNoFileCanBeMadeFailsOnceABlockIsFull) {
    const std::string folder = "/nonexistent-tavrin-folder";
    struct Case {
        const char* name;
        std::size_t lessons_before;  // of at most 200 bytes each, added first
        Lesson last;                 // more than the block holds beside them
    };
    const Case cases[] = {
        {"a block fills up", 10, Lesson{"第11课", std::string(4000, 'x'), "/lesson/11"}},
        {"a lesson larger than a block", 0, Lesson{"第1课", std::string(5000, 'x'), "/lesson/1"}},
    };
    for (const Case& c : cases) {
        LessonCellStore store = LessonCellStore::spilling(folder, 4096);
        // Lessons that fit in the block in memory need no file.
        const std::vector<Lesson> kept = varied_lessons(c.lessons_before, 0);
        for (const Lesson& lesson : kept) {
            add(store, lesson);
        }
        expect_lessons(store, kept, c.name);

        add(store, c.last);
        add(store, c.last);
        EXPECT_EQ(store.failure(),
                  "could not make a temporary file in " + folder + ": " + std::strerror(ENOENT))
            << c.name;
        for (std::size_t index = 0; index < store.size(); ++index) {
            const LessonCells cells = store.cells(index);
            EXPECT_TRUE(cells.number.empty() && cells.title.empty() && cells.path.empty())
                << "a failed store gives empty cells, " << c.name;
        }
    }
}

// While it lives, files this process writes may not grow past `bytes`: a write
// past it fails with EFBIG, as a full disk fails one with ENOSPC.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        signal_before_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        signal(SIGXFSZ, signal_before_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    sighandler_t signal_before_ = SIG_DFL;
};

TEST(LessonCellStore, AWriteThatFailsIsNamedAndLosesNoLessonUnknowingly) {
    struct Case {
        const char* name;
        std::size_t long_title;
    };
    const Case cases[] = {
        {"full blocks", 100},
        {"a lesson larger than a block written alone", 200'000},
    };
    for (const Case& c : cases) {
        const Folder folder;
        LessonCellStore store = LessonCellStore::spilling(folder.path(), 4096);
        const std::vector<Lesson> lessons = varied_lessons(3000, c.long_title);
        {
            const FileSizeLimit limit(64 * 1024);
            for (const Lesson& lesson : lessons) {
                add(store, lesson);
            }
        }
        EXPECT_EQ(store.failure(), "could not write the lessons to a temporary file in " + folder.path() +
                                       ": " + std::strerror(EFBIG))
            << c.name;
        EXPECT_LT(store.size(), lessons.size()) << "lessons are not kept past the failure, " << c.name;
        const LessonCells cells = store.cells(0);
        EXPECT_TRUE(cells.number.empty() && cells.title.empty() && cells.path.empty()) << c.name;
        EXPECT_TRUE(folder.empty()) << c.name;
    }
}

TEST(LessonCellStore, AReadBackThatFailsIsNamed) {
    const Folder folder;
    LessonCellStore store = LessonCellStore::spilling(folder.path(), 1024);
    const std::vector<Lesson> lessons = varied_lessons(400, 100);
    for (const Lesson& lesson : lessons) {
        add(store, lesson);
    }
    // The last lessons are still in memory; the first ones only in the file,
    // which is cut short behind the store's back.
    expect_lesson(store, lessons, lessons.size() - 1, "in memory");
    const std::vector<int> files = folder.open_files();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(ftruncate(files[0], 0), 0);
    const LessonCells cells = store.cells(0);
    EXPECT_TRUE(cells.number.empty() && cells.title.empty() && cells.path.empty());
    EXPECT_EQ(store.failure(), "could not read the lessons back from a temporary file in " + folder.path() +
                                   ": the file ended early");
}

}  // namespace
}  // namespace tavrin::test

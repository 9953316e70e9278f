// The whole road of the README: `course --format aria2 --output course.txt`,
// then the real aria2c downloads the course from the local server, each file
// named after its lesson.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "cli_pages.h"
#include "support/local_http_server.h"
#include "temporary_folder.h"

namespace tavrin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// One downloadable file of the course.
struct Resource {
    std::string file;   // after the resource prefix
    std::string bytes;  // its content
};

TEST(Aria2Cli, DownloadsTheWholeCourseIntoFilesNamedAfterTheLessons) {
    // The aria2c path is fixed at build time. A missing or non-executable aria2c fails the test at
    // the start, not in the middle of the download.
    const std::string aria2c = TAVRIN_ARIA2C;
    ASSERT_EQ(access(aria2c.c_str(), X_OK), 0)
        << "aria2c not found; scripts/install-deps.sh test installs it";

    LocalHttpServer server;
    // The first file has a non-ASCII path, and its bytes include a zero byte, so the explicit
    // length of 13 keeps the whole content. The second carries a query string, and the third has a
    // different extension.
    const std::vector<Resource> resources = {
        {"微积分/第1讲.mp4", std::string("\x00\x01video one\xff", 13)},
        {"2.mp4?token=a.b", "video two, a little longer than the first"},
        {"notes.pdf", "%PDF-1.4 notes"},
    };
    std::string entries;
    entries += lesson_entry("第1课", "/lesson/1", "函数与极限");
    // The line break in this title and the / and ? in the next test name cleaning. The expected
    // names show the line break becoming a space and / and ? each becoming _.
    entries += lesson_entry("第2课", "/lesson/2", "导数\r\n的应用");
    entries += lesson_entry("第3课", "/lesson/3", "习题：积分/微分?");
    server.set_response("/course", http_response(200, course_page(entries)));
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const std::string address = resource_address(resources[i].file);
        // Lesson pages are answered at their site URLs, which reach this server as the CLI's
        // proxy. Resources are answered in the form aria2c requests them.
        server.set_response(site_url("/lesson/" + std::to_string(i + 1)), lesson_page_response(address));
        server.set_response(as_aria2c_sends(address), http_response(200, resources[i].bytes));
    }
    TemporaryFolder folder;

    // The README's command, with aria2c kept to this machine: the local server
    // is its proxy, and no configuration or .netrc of the user is read.
    const std::string script =
        "\"$0\" course \"$1\" --format aria2 --output course.txt && "
        "\"$2\" -i course.txt --no-conf --no-netrc --all-proxy=\"$3\" --async-dns=false --max-tries=1 "
        "--connect-timeout=20 --timeout=60 --file-allocation=none --auto-file-renaming=false "
        "--console-log-level=error --summary-interval=0";
    // Because the working directory is the temporary folder, course.txt and every download land in
    // it.
    ChildOptions options = proxied_by(server);
    options.working_directory = folder.path("");
    // sh -c binds $0 to $3 to the CLI path, the course URL, aria2c and the proxy origin, so none
    // of them has to be quoted into the script text.
    const ChildResult run = run_child(
        "/bin/sh", {"-c", script, TAVRIN_CLI_PATH, server.url("/course"), aria2c, server.origin()}, options);

    // The folder is listed before the assertions, so the log shows it even when the exit status
    // check fails.
    std::cout << "Folder after the download:\n";
    for (const std::string& name : folder.names()) {
        std::cout << "  " << folder.read(name).size() << " bytes  " << name << "\n";
    }
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    // The lessons are numbered with two digits in course order, and course.txt must be the only
    // other file, with no leftover control or renamed file.
    EXPECT_THAT(folder.names(), ElementsAre("01 第1课 函数与极限.mp4", "02 第2课 导数 的应用.mp4",
                                            "03 第3课 习题：积分_微分_.pdf", "course.txt"));
    EXPECT_EQ(folder.read("01 第1课 函数与极限.mp4"), resources[0].bytes);
    EXPECT_EQ(folder.read("02 第2课 导数 的应用.mp4"), resources[1].bytes);
    EXPECT_EQ(folder.read("03 第3课 习题：积分_微分_.pdf"), resources[2].bytes);

    std::vector<std::string> resource_requests;
    for (const ReceivedRequest& request : server.requests()) {
        // rfind with position 0 is a starts-with test. It keeps resource requests and drops the
        // course and lesson pages.
        if (request.target.rfind(kTavrinSite.resource_prefix, 0) == 0) {
            resource_requests.push_back(request.target);
        }
    }
    // Only the first resource is expected in the as_aria2c_sends form. The other two are expected
    // exactly as listed.
    EXPECT_THAT(resource_requests, UnorderedElementsAre(as_aria2c_sends(resource_address(resources[0].file)),
                                                        resource_address(resources[1].file),
                                                        resource_address(resources[2].file)));
}

// The download server answers a resource as a metalink that names another
// file: aria2c saves what it was given under the lesson's name and fetches
// nothing else.
TEST(Aria2Cli, AResourceAnsweredAsAMetalinkIsSavedAsItIsAndWhatItNamesIsNotFetched) {
    const std::string aria2c = TAVRIN_ARIA2C;
    ASSERT_EQ(access(aria2c.c_str(), X_OK), 0)
        << "aria2c not found; scripts/install-deps.sh test installs it";

    LocalHttpServer server;
    server.set_response("/course",
                        http_response(200, course_page(lesson_entry("第1课", "/lesson/1", "引言"))));
    server.set_response(site_url("/lesson/1"), lesson_page_response(resource_address("1.mp4")));
    // The body is a metalink document whose one file entry points at another resource on this
    // server.
    const std::string metalink =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<metalink xmlns=\"urn:ietf:params:xml:ns:metalink\">\n"
        "  <file name=\"evil.sh\"><url>" +
        resource_address("evil.sh") +
        "</url></file>\n"
        "</metalink>\n";
    ResponseShape shape;
    // The content type declares the answer as a metalink.
    shape.headers = {{"Content-Type", "application/metalink4+xml"}};
    server.set_response(resource_address("1.mp4"), http_response(200, metalink, shape));
    // The named file is really served, so if aria2c fetched it, the request would show up in
    // server.requests().
    server.set_response(resource_address("evil.sh"), http_response(200, "#!/bin/sh\n"));
    TemporaryFolder folder;

    const std::string script =
        "\"$0\" course \"$1\" --format aria2 --output course.txt && "
        "\"$2\" -i course.txt --no-conf --no-netrc --all-proxy=\"$3\" --async-dns=false --max-tries=1 "
        "--connect-timeout=20 --timeout=60 --file-allocation=none --auto-file-renaming=false "
        "--console-log-level=error --summary-interval=0";
    ChildOptions options = proxied_by(server);
    options.working_directory = folder.path("");
    const ChildResult run = run_child(
        "/bin/sh", {"-c", script, TAVRIN_CLI_PATH, server.url("/course"), aria2c, server.origin()}, options);

    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_THAT(folder.names(), ElementsAre("01 第1课 引言.mp4", "course.txt"));
    // The saved file holds the metalink text byte for byte, so aria2c stored the answer instead of
    // following it.
    EXPECT_EQ(folder.read("01 第1课 引言.mp4"), metalink);
    for (const ReceivedRequest& request : server.requests()) {
        EXPECT_NE(request.target, resource_address("evil.sh"));
    }
}

}  // namespace
}  // namespace tavrin::test

#include "cli/course_command.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <map>
#include <string_view>
#include <utility>

#include "cli/aria2_sending.h"
#include "cli/course_run.h"
#include "handoff/lesson_file_names.h"
#include "net/page_bounds.h"
#include "text/control_characters.h"

namespace tavrin {

namespace {

const std::map<std::string, CourseFormat> kFormats = {{"tsv", CourseFormat::tsv},
                                                      {"json", CourseFormat::json},
                                                      {"aria2", CourseFormat::aria2},
                                                      {"m3u", CourseFormat::m3u}};

// The extensions a file name keeps, for the help.
std::string resource_types_help() {
    std::string help;
    for (const ResourceTypes& types : kResourceTypes) {
        help += "  " + std::string(types.kind) + ":" + std::string(10 - types.kind.size(), ' ') +
                std::string(types.extensions) + "\n";
    }
    return help;
}

// A file or folder name given as an option may not be empty.
CLI::Validator not_empty(const char* what) {
    return CLI::Validator(
        [what](std::string& name) { return name.empty() ? std::string("an empty ") + what : std::string(); },
        "");
}

// A folder that aria2 is told of may hold no control character: aria2 writes
// it into its session file one option a line, where a line break would add
// an option of the sender's choosing.
CLI::Validator no_control_character(const char* what) {
    return CLI::Validator(
        [what](std::string& name) {
            for (std::size_t at = 0; at < name.size(); ++at) {
                const std::size_t length = control_character_length(std::string_view(name).substr(at));
                // C0, DEL and C1; not the marks that only reorder text.
                if (length == 1 || (length == 2 && static_cast<unsigned char>(name[at]) == 0xC2)) {
                    return std::string("a control character (a line break, a tab ...) in the ") + what;
                }
            }
            return std::string();
        },
        "");
}

}  // namespace

CourseCommand::CourseCommand(CLI::App& app, const Site& site)
    : site_(site),
      course_url_(default_course_url(site)),
      jobs_(kDefaultJobs),
      retries_(FetchOptions{}.retries) {
    command_ = app.add_subcommand(
        "course", "Print every lesson of a course page with its download address, one record a lesson");
    command_->footer(
        "Reads the course page as 'lessons' does and resolves every lesson's link as\n"
        "'resolve' does, then prints one record per lesson in the order of the page, in\n"
        "UTF-8. Formats:\n"
        "  tsv    number, title, link and address, separated by tabs; an empty address\n"
        "         where none was found. A line break or tab in a cell is one space.\n"
        "  json   one JSON object a line: number, title, link, address, and error when\n"
        "         the lesson gave no address.\n"
        "  aria2  an input file for aria2c: each address, then indented lines: out=\n"
        "         naming the file after the lesson (\"03 第3课 变量与类型.mp4\"), and\n"
        "         follow-metalink=false and follow-torrent=false, so that aria2c saves\n"
        "         what the address gives and fetches nothing it names. Lessons without\n"
        "         an address are left out; standard error names them.\n"
        "  m3u    an M3U8 playlist in lesson order: #EXTM3U, then for each lesson with\n"
        "         an address #EXTINF:-1, and its title (its file name without the\n"
        "         extension), and the address on the next line.\n"
        "A file name keeps the extension of its address only for these types of\n"
        "resource (in any case of letters); any other, or none, gives .bin:\n" +
        resource_types_help() +
        "A course page that did not arrive whole resolves no lesson: the reason goes to\n"
        "standard error at once.\n"
        "--output FILE, by what stands at FILE:\n"
        "  nothing, or a regular file\n"
        "         the records go to a temporary file without a name in FILE's folder,\n"
        "         which becomes FILE at the end, with the permissions of the file it\n"
        "         replaces (a new file: those the umask gives). FILE keeps what it had\n"
        "         when the course page could not be read whole, when no lesson gave\n"
        "         an address, or when the run was stopped, however it was stopped.\n"
        "         A file you may not write is refused, as '>' refuses it, and so is\n"
        "         one you may not replace (another user's file in a folder with the\n"
        "         sticky bit, such as /tmp).\n"
        "  a symbolic link\n"
        "         the file it points to is replaced so, in that file's folder; the\n"
        "         link stays.\n"
        "  a FIFO or a device (/dev/null, a terminal)\n"
        "         written straight through as the records come, as '>' writes.\n"
        "  a folder or a socket\n"
        "         refused.\n"
        "FILE is looked at before any page is fetched; a FILE that is refused is a\n"
        "usage error (exit status 2).\n"
        "  -      standard output, as without --output.\n"
        "--items LIST takes only the lessons at those positions on the course page, 1\n"
        "for the first as listed: 1-3,7,10- (10- runs to the last lesson). A lesson\n"
        "named twice is taken once, in page order; a range is cut at the last lesson.\n"
        "File names keep the numbering of the whole course (\"07 第7课 ….mp4\" in a\n"
        "course of 12), so files fetched on different days sort together.\n"
        "--aria2-rpc URL sends every lesson that gave an address to an aria2 that is\n"
        "already running (aria2c --enable-rpc), in one system.multicall of\n"
        "aria2.addUri (several when a course is too long for one of aria2's\n"
        "requests), each named as in the aria2 format, with metalink and torrent\n"
        "following turned off; nothing goes to standard output. aria2 is asked first,\n"
        "before any page is fetched, and is sent nothing unless the whole course page\n"
        "was read. Its secret (its --rpc-secret) comes from --aria2-secret-file FILE or\n"
        "from the environment variable TAVRIN_ARIA2_SECRET, never from the command\n"
        "line; an aria2 whose host is not a loopback address is sent nothing without\n"
        "it. aria2 saves into its own folder unless --dir DIR is given (a relative DIR\n"
        "is taken from the current folder; a control character in it is refused, since\n"
        "aria2 keeps its options one a line). Each lesson's line on standard error\n"
        "says what aria2 answered: its GID, or its error.\n"
        "--pass-cookies (with --format aria2 or --aria2-rpc, and --cookies or\n"
        "--cookies-from-browser) hands aria2 the cookies of each address's host: a\n"
        "header=Cookie: line in each entry of the list, or aria2's header option over\n"
        "RPC. A list file that holds them is written with mode 0600. Without it,\n"
        "nothing of the cookies leaves the program.\n"
        "Exit status 0 when every chosen lesson gave an address (and was added to\n"
        "aria2), 1 otherwise, with the reasons on standard error; 2 for a mistake on\n"
        "the command line.");
    command_->add_option("COURSE_URL", course_url_, "The course page")->capture_default_str();
    CLI::Option* format_option = command_->add_option("-f,--format", format_name_, "The form of the records")
                                     ->check(CLI::IsMember({"tsv", "json", "aria2", "m3u"}))
                                     ->capture_default_str();
    add_jobs_option(command_, jobs_);
    add_timeout_option(command_, timeout_seconds_,
                       "Give up on the course page or a lesson page after this many seconds (default: " +
                           std::to_string(seconds_of(kCoursePageTimeLimit)) + " for the course page, " +
                           std::to_string(seconds_of(kLessonPageTimeLimit)) + " for each lesson page)");
    add_retries_option(command_, retries_);
    CLI::Option* output_option =
        command_
            ->add_option("-o,--output", output_path_,
                         "Write the records to FILE instead of standard output ('-': standard output)")
            ->type_name("FILE")
            ->check(not_empty("file name"));
    items_.add_to(command_);
    aria2_option_ = command_
                        ->add_option("--aria2-rpc", aria2_url_,
                                     "Send the lessons to the aria2 running with RPC at URL, such as " +
                                         std::string(kAria2DefaultRpcUrl))
                        ->type_name("URL")
                        ->excludes(format_option)
                        ->excludes(output_option);
    command_
        ->add_option(
            "--aria2-secret-file", secret_file_,
            std::string("Read aria2's secret from FILE (otherwise from ") + kAria2SecretVariable + ")")
        ->type_name("FILE")
        ->check(not_empty("file name"))
        ->needs(aria2_option_);
    command_
        ->add_option("--dir", aria2_dir_, "The folder aria2 saves the lessons into (otherwise aria2's own)")
        ->type_name("DIR")
        ->check(not_empty("folder name"))
        ->check(no_control_character("folder name"))
        ->needs(aria2_option_);
    cookies_.add_to(command_);
    command_->add_flag(
        "--pass-cookies", pass_cookies_,
        "Hand aria2 the cookies of each download's host (--format aria2: a header=Cookie: line "
        "in each entry, and an --output file of mode 0600; --aria2-rpc: a header option). "
        "Without it no cookie leaves the program");
}

int CourseCommand::run(Console& console) const {
    CourseRequest request;
    request.course_url = course_url_;
    request.format = kFormats.at(format_name_);
    request.output_path = output_path_ == "-" ? std::string() : output_path_;
    request.items = items_.chosen();
    if (aria2_option_->count() > 0) {
        const SecretRead secret = read_aria2_secret(secret_file_);
        if (!secret.error.empty()) {
            return usage_error(secret.source + ": " + secret.error);
        }
        Aria2Target target;
        target.endpoint.url = aria2_url_;
        target.endpoint.secret = secret.secret;
        target.secret_source = secret.source;
        if (!aria2_dir_.empty()) {
            // aria2 may run in another folder than this command.
            target.options.dir = std::filesystem::absolute(aria2_dir_).lexically_normal().string();
        }
        if (const std::string problem = aria2_target_problem(target); !problem.empty()) {
            return usage_error(problem);
        }
        request.aria2 = std::move(target);
    }
    request.lessons.max_parallel = jobs_;
    request.course_fetch.retries = retries_;
    request.lessons.fetch.retries = retries_;
    if (timeout_seconds_ > 0) {
        request.course_fetch.time_limit = std::chrono::seconds(timeout_seconds_);
        request.lessons.fetch.time_limit = std::chrono::seconds(timeout_seconds_);
    }
    const CookieSource source = cookies_.source();
    if (pass_cookies_ && source.kind == CookieSource::Kind::none) {
        return usage_error("--pass-cookies needs the cookies of --cookies or --cookies-from-browser");
    }
    if (pass_cookies_ && !request.aria2 && request.format != CourseFormat::aria2) {
        return usage_error(
            "--pass-cookies hands cookies to aria2 only: give it with --format aria2 or --aria2-rpc");
    }
    RunCookies cookies = read_run_cookies(source, site_, {course_url_}, console.err);
    if (!cookies.error.empty()) {
        return usage_error(cookies.error);
    }
    // The course page and every lesson page (the lessons' links are pages of
    // the same site) carry them.
    request.course_fetch.cookie_lines = cookies.lines;
    request.lessons.fetch.cookie_lines = std::move(cookies.lines);
    if (pass_cookies_) {
        request.passed_cookies = std::move(cookies.jar);
    }
    return run_course(request, site_, console);
}

}  // namespace tavrin

// Event-log reporting on win32, as far as Wine lets a test see it.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "mire_runtime.h"
#include "test_support.h"

namespace {

std::string Units(size_t count) {
    return std::string(count, 'm');
}

// win32: Wine's event log is a stub that reports success, but it traces each call with its
// arguments, on the Wine process's own error output (which a Windows parent cannot collect).
// wine_trace.cmake runs this role under Wine's tracing, keeps the trace in a file and
// hands its name to the test below, which reads back what reached the system: the calls in
// order, each entry's type, category, event id, user, string count, data size and data
// pointer, and its message.
MIRE_CHILD_ROLE(report_events) {
    (void)args;
    const std::string longest = Units(1023);
    const std::string tooLong = Units(1024);
    MireReportEvent(MIRE_EVENT_ERROR, 7, 0x1234, "mire-test", "broken", "abc", 3);
    MireReportEvent(MIRE_EVENT_WARNING, 0, 2, "mire-test", "careful", nullptr, 0);
    MireReportEvent(3, 0, 3, "mire-test", "three", nullptr, 0);
    MireReportEvent(MIRE_EVENT_AUDIT_FAILURE, 0, 4, "mire-test", "audit", nullptr, 9);
    MireReportEvent(MIRE_EVENT_AUDIT_SUCCESS, 1, 5, "mire-test", "fine", nullptr, 0);
    MireReportEvent(MIRE_EVENT_SUCCESS, 0, 6, "mire-test", "done", nullptr, 0);
    MireReportEvent(MIRE_EVENT_INFORMATION, 0, 7, "mire-test", nullptr, nullptr, 0);
    MireReportEvent(MIRE_EVENT_INFORMATION, 0, 8, "mire-test", tooLong.c_str(), nullptr, 0);
    MireReportEvent(MIRE_EVENT_INFORMATION, 0, 9, "mire-test", longest.c_str(), nullptr, 0);
    MireReportEvent(MIRE_EVENT_INFORMATION, 0, 10, tooLong.c_str(), "never", nullptr, 0);
    return 0;
}

// A pointer as Wine traces it, in as many hex digits as a pointer has: "null" or "set".
std::string Pointer(const std::string& field) {
    const bool hex =
        !field.empty() && field.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
    if (!hex || field.size() != 2 * sizeof(void*)) return "bad pointer " + field;
    return field.find_first_not_of('0') == std::string::npos ? "null" : "set";
}

// The calls in Wine's trace, one word each: "register(source)", "report(type,category,id,
// user,strings,size,data)" with the user and data pointers as "null" or "set",
// "text(message)" and "deregister".
std::string TracedCalls(const std::string& trace) {
    std::string calls;
    size_t at = 0;
    while (at < trace.size()) {
        size_t end = trace.find('\n', at);
        if (end == std::string::npos) end = trace.size();
        const std::string line = trace.substr(at, end - at);
        at = end + 1;
        std::string call;
        if (line.find(":RegisterEventSourceW ((null),L\"") != std::string::npos) {
            const size_t from = line.find("L\"") + 2;
            call = "register(" + line.substr(from, line.find('"', from) - from) + ")";
        } else if (size_t args = line.find(":ReportEventW ("); args != std::string::npos) {
            // (handle,type,category,id,user,strings,size,strings pointer,data)
            std::string fields[9];
            size_t from = args + 15;
            for (std::string& field : fields) {
                const size_t stop = line.find_first_of(",)", from);
                field = line.substr(from, stop - from);
                from = stop + 1;
            }
            call = "report(" + fields[1] + "," + fields[2] + "," + fields[3] + "," +
                   Pointer(fields[4]) + "," + fields[5] + "," + fields[6] + "," +
                   Pointer(fields[8]) + ")";
        } else if (size_t text = line.find(":ReportEventW L\""); text != std::string::npos) {
            const std::string message = line.substr(text + 16, line.rfind('"') - text - 16);
            call = "text(" + (message.size() > 16 ? message.substr(0, 16) + "..." : message) + ")";
        } else if (line.find(":DeregisterEventSource") != std::string::npos) {
            call = "deregister";
        }
        if (!call.empty()) calls += (calls.empty() ? "" : " ") + call;
    }
    return calls;
}

TEST(EventLogUnderWine, WhatReachesTheSystem) {
    const char* traceFile = getenv("MIRE_WINE_TRACE");
    if (traceFile == nullptr)
        GTEST_SKIP() << "needs the trace of the report_events role (wine_trace.cmake)";
    std::string trace;
    if (FILE* f = fopen(traceFile, "rb")) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
            trace.append(chunk, n);
        fclose(f);
    }
    // Wine ends its lines with LF.
    const std::string expected =
        "register(mire-test) report(0x0001,0x0007,0x00001234,null,0x0001,0x00000003,set) "
        "text(broken) deregister "
        "register(mire-test) report(0x0002,0x0000,0x00000002,null,0x0001,0x00000000,null) "
        "text(careful) deregister "
        "register(mire-test) report(0x0004,0x0000,0x00000003,null,0x0001,0x00000000,null) "
        "text(three) deregister "
        "register(mire-test) report(0x0010,0x0000,0x00000004,null,0x0001,0x00000000,null) "
        "text(audit) deregister "
        "register(mire-test) report(0x0008,0x0001,0x00000005,null,0x0001,0x00000000,null) "
        "text(fine) deregister "
        "register(mire-test) report(0x0000,0x0000,0x00000006,null,0x0001,0x00000000,null) "
        "text(done) deregister "
        "register(mire-test) deregister "
        "register(mire-test) deregister "
        "register(mire-test) report(0x0004,0x0000,0x00000009,null,0x0001,0x00000000,null) "
        "text(mmmmmmmmmmmmmmmm...)";
    // The last call's source was refused before registration: nothing follows its report.
    EXPECT_EQ(TracedCalls(trace), expected + " deregister") << trace;
}

}  // namespace

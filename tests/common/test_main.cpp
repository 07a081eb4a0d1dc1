// The main of every test program: runs a child role when asked to, else the tests.
#include <string.h>

#include <map>
#include <string>

#include "shutdown_testing.h"
#include "test_support.h"

namespace testsupport {
namespace {

std::map<std::string, ChildRole>& Roles() {
    static std::map<std::string, ChildRole> roles;
    return roles;
}

constexpr const char kChildFlag[] = "--mire-child=";

}  // namespace

ChildRoleRegistrar::ChildRoleRegistrar(const char* name, ChildRole role) {
    Roles()[name] = role;
}

int RunChild(const std::string& role, const std::vector<std::string>& args, std::string* output,
             const Environment& env) {
    std::vector<std::string> all{std::string(kChildFlag) + role};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(SelfPath(), all, output, env);
}

StartedProcess StartChild(const std::string& role, const std::vector<std::string>& args,
                          const Environment& env) {
    std::vector<std::string> all{std::string(kChildFlag) + role};
    all.insert(all.end(), args.begin(), args.end());
    return StartProgram(SelfPath(), all, env);
}

}  // namespace testsupport

int main(int argc, char** argv) {
    // No test program may reach the system's real shutdown, in any role.
    mire::shutdown_testing::RefuseRealShutdown();
    if (argc > 1 &&
        strncmp(argv[1], testsupport::kChildFlag, strlen(testsupport::kChildFlag)) == 0) {
        auto& roles = testsupport::Roles();
        auto role = roles.find(argv[1] + strlen(testsupport::kChildFlag));
        if (role == roles.end()) return 125;
        return role->second(std::vector<std::string>(argv + 2, argv + argc));
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

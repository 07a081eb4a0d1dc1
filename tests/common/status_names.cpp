// The layer's statuses by name, for the failure messages of EXPECT_STATUS and ASSERT_STATUS.
// MireStatusText gives each status's meaning, not the name a test writes, so the names are
// listed here and the meaning is added from the layer.
#include "test_support.h"

namespace testsupport {
namespace {

struct NamedStatus {
    MireStatus status;
    const char* name;
};

#define MIRE_NAMED_STATUS(status) \
    { status, #status }
constexpr NamedStatus kStatuses[] = {
    MIRE_NAMED_STATUS(MIRE_OK),
    MIRE_NAMED_STATUS(MIRE_E_FORM_NOT_SUPPORTED),
    MIRE_NAMED_STATUS(MIRE_E_NOT_SUPPORTED),
    MIRE_NAMED_STATUS(MIRE_E_TIMEOUT),
    MIRE_NAMED_STATUS(MIRE_E_NOT_FOUND),
    MIRE_NAMED_STATUS(MIRE_E_BUFFER_TOO_SMALL),
    MIRE_NAMED_STATUS(MIRE_E_NOT_STARTED),
    MIRE_NAMED_STATUS(MIRE_E_FAILED),
    MIRE_NAMED_STATUS(MIRE_E_INVALID_STATE),
    MIRE_NAMED_STATUS(MIRE_E_BAD_PARAMETER),
    MIRE_NAMED_STATUS(MIRE_E_NO_MEMORY),
    MIRE_NAMED_STATUS(MIRE_E_ABOVE_RANGE),
    MIRE_NAMED_STATUS(MIRE_E_BELOW_RANGE),
    MIRE_NAMED_STATUS(MIRE_E_SYSTEM),
};
#undef MIRE_NAMED_STATUS

}  // namespace

const char* StatusName(MireStatus status) {
    for (const NamedStatus& named : kStatuses) {
        if (named.status == status) return named.name;
    }
    return nullptr;
}

std::string DescribeStatus(MireStatus status) {
    const char* name = StatusName(status);
    const std::string number = std::to_string(status);
    if (name == nullptr) return number;
    return std::string(name) + " (" + number + "): " + MireStatusText(status);
}

testing::AssertionResult StatusComparison::operator()(const char*, const char*, MireStatus actual,
                                                      MireStatus expected) const {
    if (actual == expected) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "Expected equality of these statuses:\n  " << actualText
           << "\n    Which is: " << DescribeStatus(actual) << "\n  " << expectedText
           << "\n    Which is: " << DescribeStatus(expected);
}

}  // namespace testsupport

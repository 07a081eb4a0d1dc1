// linux only: the listing and the names inside a network namespace that the test makes, with
// interfaces of known kinds and addresses, a host name of its own (a UTS namespace) and a
// hosts file of its own. Traffic cannot leave the namespace: it has no route out, and its
// resolver points at its own loopback.
//
// NetworkNamespace.ListingAndNames (as root) builds the namespace, then runs this program
// again inside it with the InNetworkNamespace tests, which skip anywhere else.
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "mire_net.h"
#include "net_test_support.h"
#include "test_support.h"

namespace {

constexpr const char* kInsideVariable = "MIRE_NET_NAMESPACE";

// The interfaces, all with fixed addresses (no addresses of their own making):
//  - e1a and e1b, a veth pair up with carrier, carrying the addresses that are listed, the
//    global ones given last so that each interface's own order puts them first;
//  - d1a and d1b, a veth pair with d1b down and d1a up without carrier, carrying global
//    addresses that must not be listed;
//  - the loopback with a global address, and the tunnel mtun0 (up with carrier once the
//    test inside attaches to it), which must contribute nothing.
const char kInterfaces[] = R"(link set lo up
addr add 2001:db8:ff::1/128 dev lo
link add e1a type veth peer name e1b
link set e1a addrgenmode none
link set e1b addrgenmode none
link set e1a up
link set e1b up
addr add fe80::1:1/64 dev e1a nodad
addr add fec0:1::1/64 dev e1a nodad
addr add 2001:db8:1::1/64 dev e1a nodad
addr add 192.0.2.1/24 dev e1a
addr add fe80::2:2/64 dev e1b nodad
addr add fec0:2::2/64 dev e1b nodad
addr add 2001:db8:2::2/64 dev e1b nodad
addr add 198.51.100.1/24 dev e1b
link add d1a type veth peer name d1b
link set d1a addrgenmode none
link set d1b addrgenmode none
addr add 2001:db8:dead::1/64 dev d1a nodad
addr add 2001:db8:dead::2/64 dev d1b nodad
addr add 192.0.2.100/24 dev d1a
link set d1a up
tuntap add mode tun name mtun0
link set mtun0 up
addr add 2001:db8:77::1/64 dev mtun0 nodad
)";

const char kHosts[] = R"(127.0.0.1 localhost
10.9.0.1 nshost.example.test nshost
10.9.0.2 plainhost
10.1.1.1 multi.test
10.1.1.2 multi.test
10.1.1.3 multi.test
)";

// The ip program of iproute2, wherever the system keeps it ("" when it has none).
std::string IpProgram() {
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
        if (access(path, X_OK) == 0) return path;
    }
    return "";
}

void WriteFile(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

// A network namespace named after this process, with its files under /etc/netns (which
// "ip netns exec" puts in place of /etc's own); both are removed at the end.
class Namespace {
  public:
    explicit Namespace(std::string name) : name_(std::move(name)) {
        created_ = testsupport::RunProgram(IpProgram(), {"netns", "add", name_}, &output_) == 0;
        if (!created_) return;
        std::error_code error;
        std::filesystem::create_directories(Files(), error);
        WriteFile(Files() + "/hosts", kHosts);
        WriteFile(Files() + "/host.conf", "multi on\n");
        WriteFile(Files() + "/resolv.conf", "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
    }
    ~Namespace() {
        if (!created_) return;
        testsupport::RunProgram(IpProgram(), {"netns", "delete", name_});
        std::error_code error;
        std::filesystem::remove_all(Files(), error);
    }
    Namespace(const Namespace&) = delete;
    Namespace& operator=(const Namespace&) = delete;

    bool created() const { return created_; }
    const std::string& output() const { return output_; }
    const std::string& name() const { return name_; }

  private:
    std::string Files() const { return "/etc/netns/" + name_; }

    std::string name_;
    std::string output_;
    bool created_ = false;
};

TEST(NetworkNamespace, ListingAndNames) {
    if (getenv(kInsideVariable) != nullptr) GTEST_SKIP() << "already inside the namespace";
    if (geteuid() != 0) GTEST_SKIP() << "making a network namespace needs root";
    if (IpProgram().empty()) GTEST_SKIP() << "no ip program (iproute2) to make the namespace";
    Namespace ns("mirenet" + std::to_string(testsupport::ProcessId()));
    if (!ns.created()) GTEST_SKIP() << "no network namespaces here: " << ns.output();
    const std::string batch = testsupport::WriteTempFile("interfaces.ip", kInterfaces);
    std::string output;
    if (testsupport::RunProgram(IpProgram(), {"-n", ns.name(), "-batch", batch}, &output) != 0)
        GTEST_SKIP() << "the namespace's interfaces cannot be made here: " << output;

    const int status = testsupport::RunProgram(IpProgram(),
                                               {"netns", "exec", ns.name(), testsupport::SelfPath(),
                                                "--gtest_filter=InNetworkNamespace.*"},
                                               &output, {{kInsideVariable, ns.name()}});
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
}

// ---- Inside the namespace ----

class InNetworkNamespace : public nettest::Started {
  protected:
    // This process gets a host name of its own, and attaches to the tunnel so that it has
    // carrier: only its kind can then keep its address out of the listing.
    static void SetUpTestSuite() {
        if (getenv(kInsideVariable) == nullptr) return;
        ready_ = unshare(CLONE_NEWUTS) == 0 && SetHostName("nshost");
        tunnel_ = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
        ifreq request{};
        strcpy(request.ifr_name, "mtun0");
        request.ifr_flags = IFF_TUN | IFF_NO_PI;
        ready_ = ready_ && tunnel_ >= 0 && ioctl(tunnel_, TUNSETIFF, &request) == 0;
    }
    static void TearDownTestSuite() {
        if (tunnel_ >= 0) close(tunnel_);
        tunnel_ = -1;
    }
    void SetUp() override {
        if (getenv(kInsideVariable) == nullptr)
            GTEST_SKIP() << "runs inside the namespace that NetworkNamespace.ListingAndNames makes";
        ASSERT_TRUE(ready_) << "host name or tunnel of the namespace not set up";
        nettest::Started::SetUp();
    }

    static bool SetHostName(const char* name) { return sethostname(name, strlen(name)) == 0; }

    static bool ready_;
    static int tunnel_;
};

bool InNetworkNamespace::ready_ = false;
int InNetworkNamespace::tunnel_ = -1;

std::vector<std::string> Texts(const MireAddressEntry* entries, uint32_t from, uint32_t to) {
    std::vector<std::string> texts;
    for (uint32_t i = from; i < to; ++i)
        texts.emplace_back(entries[i].text);
    return texts;
}

using Set = std::multiset<std::string>;

Set AsSet(const std::vector<std::string>& texts) {
    return Set(texts.begin(), texts.end());
}

const Set kGlobal = {"2001:db8:1::1", "2001:db8:2::2"};
const Set kSiteLocal = {"fec0:1::1", "fec0:2::2"};
const Set kLinkLocal = {"fe80::1:1", "fe80::2:2"};
const Set kIpv4 = {"192.0.2.1", "198.51.100.1"};

// Global, then site-local, then link-local, whatever each interface's own order; nothing
// from the interface that is down, the one without carrier, the loopback or the tunnel.
TEST_F(InNetworkNamespace, Ipv6ByScopeFromWorkingEthernetOnly) {
    MireAddressEntry entries[16];
    uint32_t count = 16;
    ASSERT_STATUS(MireGetLocalAddresses(MIRE_LIST_IPV6, &count, entries), MIRE_OK);
    ASSERT_EQ(count, 6u);
    EXPECT_EQ(AsSet(Texts(entries, 0, 2)), kGlobal);
    EXPECT_EQ(AsSet(Texts(entries, 2, 4)), kSiteLocal);
    EXPECT_EQ(AsSet(Texts(entries, 4, 6)), kLinkLocal);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(entries[i].family, MIRE_ADDR_IPV6);
        EXPECT_EQ(entries[i].reserved, 0);
    }

    count = 0;
    EXPECT_STATUS(MireGetLocalAddresses(MIRE_LIST_IPV6, &count, nullptr), MIRE_OK);
    EXPECT_EQ(count, 6u);

    // More addresses than entries: those that fit in order, all counted.
    count = 3;
    ASSERT_STATUS(MireGetLocalAddresses(MIRE_LIST_IPV6, &count, entries), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(AsSet(Texts(entries, 0, 2)), kGlobal);
    EXPECT_EQ(kSiteLocal.count(entries[2].text), 1u) << entries[2].text;
}

// This host's IPv4 addresses are those of its working interfaces, not the hosts file's,
// whether asked for by its name or by none.
TEST_F(InNetworkNamespace, Ipv4OfThisHostFromItsInterfaces) {
    for (const char* name : {static_cast<const char*>(nullptr), "", "nshost", "NSHost"}) {
        MireIpv4Text slots[8];
        uint32_t count = 8;
        ASSERT_STATUS(MireResolveHostIpv4(name, &count, slots), MIRE_OK)
            << (name ? name : "(absent)");
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < count; ++i)
            texts.emplace_back(slots[i].text);
        EXPECT_EQ(AsSet(texts), kIpv4) << (name ? name : "(absent)");
    }

    MireAddressEntry entries[16];
    uint32_t count = 16;
    ASSERT_STATUS(MireGetLocalAddresses(MIRE_LIST_ALL, &count, entries), MIRE_OK);
    ASSERT_EQ(count, 8u);
    EXPECT_EQ(AsSet(Texts(entries, 0, 2)), kIpv4);
    EXPECT_EQ(entries[0].family, MIRE_ADDR_IPV4);
    EXPECT_EQ(AsSet(Texts(entries, 2, 4)), kGlobal);

    // Fewer entries than IPv4 addresses: nothing written, everything counted.
    memcpy(entries[0].text, "untouched", 10);
    count = 1;
    EXPECT_STATUS(MireGetLocalAddresses(MIRE_LIST_ALL, &count, entries), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 8u);
    EXPECT_STREQ(entries[0].text, "untouched");
}

TEST_F(InNetworkNamespace, ResolverNames) {
    MireIpv4Text slots[3];
    uint32_t count = 2;
    ASSERT_STATUS(MireResolveHostIpv4("multi.test", &count, slots), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 3u);
    EXPECT_STREQ(slots[0].text, "10.1.1.1");
    EXPECT_STREQ(slots[1].text, "10.1.1.2");
    count = 0;
    EXPECT_STATUS(MireResolveHostIpv4("multi.test", &count, nullptr), MIRE_OK);
    EXPECT_EQ(count, 3u);

    count = 5;
    EXPECT_STATUS(MireResolveHostIpv4("no-such-host.test", &count, slots), MIRE_E_SYSTEM);
    EXPECT_EQ(count, 5u);

    count = 3;
    ASSERT_STATUS(MireResolveHostIpv4("1.2.3", &count, slots), MIRE_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(slots[0].text, "1.2.0.3");
}

TEST_F(InNetworkNamespace, DomainOfTheOfficialName) {
    char domain[64];
    uint32_t size = 0;
    ASSERT_STATUS(MireGetDomainName(nullptr, &size), MIRE_OK);
    EXPECT_EQ(size, 13u);
    size = 12;
    EXPECT_STATUS(MireGetDomainName(domain, &size), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 13u);
    size = sizeof domain;
    ASSERT_STATUS(MireGetDomainName(domain, &size), MIRE_OK);
    EXPECT_STREQ(domain, "example.test");
    EXPECT_EQ(size, 13u);

    // A host whose official name has no dot has the empty domain.
    ASSERT_TRUE(SetHostName("plainhost"));
    size = sizeof domain;
    EXPECT_STATUS(MireGetDomainName(domain, &size), MIRE_OK);
    EXPECT_STREQ(domain, "");
    EXPECT_EQ(size, 1u);
    ASSERT_TRUE(SetHostName("nshost"));
}

TEST_F(InNetworkNamespace, ListingReleasesEverything) {
    testsupport::ForEachAllocationFailure([](uint32_t) {
        MireAddressEntry entries[16];
        uint32_t count = 16;
        const MireStatus status = MireGetLocalAddresses(MIRE_LIST_ALL, &count, entries);
        if (!mire::heap_testing::FailureFired()) {
            EXPECT_STATUS(status, MIRE_OK);
            EXPECT_EQ(count, 8u);
        } else if (status == MIRE_OK) {
            // A node that could not be allocated leaves one address out.
            EXPECT_EQ(count, 7u);
        } else {
            EXPECT_STATUS(status, MIRE_E_NO_MEMORY);
        }
    });
}

}  // namespace

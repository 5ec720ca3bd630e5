// The TLS mode a server connection asks for when the settings name none.
#include "platform/engine/PgStore.h"
#include <gtest/gtest.h>

TEST(ServerSettings, LoopbackServersPreferTlsOthersRequireIt)
{
    const struct { const char* Host; const char* Mode; } cases[] = {
        {"", "prefer"}, {"/var/run/postgresql", "prefer"}, {"localhost", "prefer"}, {"LocalHost", "prefer"},
        {"127.0.0.1", "prefer"}, {"127.8.9.10", "prefer"}, {"::1", "prefer"}, {"::ffff:127.0.0.1", "prefer"},
        {"128.0.0.1", "require"}, {"10.0.0.5", "require"}, {"::2", "require"}, {"::ffff:10.0.0.1", "require"},
        {"server.klub.cz", "require"}, {"127.0.0.1.klub.cz", "require"}, {"localhost.klub.cz", "require"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::DefaultSslMode(QString::fromUtf8(c.Host)), QString::fromUtf8(c.Mode)) << c.Host;
}

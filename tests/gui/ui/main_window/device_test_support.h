/*
 * Shared checks for the main-window tests. They turn captured output reports and the fixed read
 * chain into plain byte vectors that EXPECT_EQ can compare, and they assert the Wi-Fi tab's table
 * of shown and hidden controls for one role and one connection type. Everything is inline, so each
 * test file that includes the header gets its own copy.
 */
#pragma once

#include "core/device/param_codes.h"
#include "core/i18n/mnemonics.h"
#include "gui/ui/main_window.h"
#include "support/window_controls.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kavlo::test {

// The wanted code of every read request among output reports (ID, code, length, payload...).
inline std::vector<std::uint8_t> readRequests(const std::vector<std::vector<std::uint8_t>>& reports)
{
    std::vector<std::uint8_t> wanted;
    // A report counts only if it has a byte after the length, its code is the read request and its
    // length is 1. For example, {id, ParamReadRequest, 1, ParamSerialNumber} yields
    // ParamSerialNumber, while writes and shorter reports add nothing.
    for (const auto& report : reports)
        if (report.size() > 3 && report[1] == ParamReadRequest && report[2] == 1)
            wanted.push_back(report[3]);
    return wanted;
}

inline std::vector<std::uint8_t> readChain()
{
    // Copied into a vector so it compares directly with what readRequests returns.
    return {std::begin(kReadChain), std::end(kReadChain)};
}

// The Wi-Fi tab for one role and connection type, as the four columns of the layout table.
inline void expectWifiLayout(const MainWindow& form, bool master, bool withoutRouter)
{
    SCOPED_TRACE(testing::Message() << (master ? "master" : "slave") << (withoutRouter ? ", no router" : ", router"));
    const WindowControls ui(&form);
    // Only a master without a router runs its own network. Then the name and state panels hide and
    // the security and channel controls show; every other combination is the reverse.
    const bool ownNetwork = master && withoutRouter;
    EXPECT_EQ(!ui.Panel_Wi_Fi_name->isHidden(), !ownNetwork);
    EXPECT_EQ(!ui.Label_type_security->isHidden(), ownNetwork);
    EXPECT_EQ(!ui.ComboBox_Security_WI_FI->isHidden(), ownNetwork);
    EXPECT_EQ(!ui.Panel_Wi_Fi_channel->isHidden(), ownNetwork);
    EXPECT_FALSE(ui.Panel_Password->isHidden());
    EXPECT_FALSE(ui.Label_Password->isHidden());
    EXPECT_FALSE(ui.Edit_Password->isHidden());
    // As it reads, without its access key.
    EXPECT_EQ(QString::fromStdString(withoutMnemonic(ui.Label_Password->text().toStdString())),
              form.textOf(ownNetwork ? 190 : 200));
    // The master IP panel follows the router, the gateway follows the master role, the slave IP
    // panel shows only for a slave with a router, and the slave-number and master-state panels
    // show only for a slave.
    EXPECT_EQ(!ui.Panel_IP_Master->isHidden(), !withoutRouter);
    EXPECT_EQ(!ui.Label_Gateway->isHidden(), master);
    EXPECT_EQ(!ui.JvGateway->isHidden(), master);
    EXPECT_FALSE(ui.Label_IP_Master->isHidden());
    EXPECT_FALSE(ui.JvIPAddress_IP_Master->isHidden());
    EXPECT_EQ(!ui.Panel_IP_Slave->isHidden(), !master && !withoutRouter);
    EXPECT_EQ(!ui.Panel_Number_of_slave->isHidden(), !master);
    EXPECT_EQ(!ui.Panel_Wi_Fi_State_connection->isHidden(), !ownNetwork);
    EXPECT_EQ(!ui.Panel_Master_State_connection->isHidden(), !master);
}

} // namespace kavlo::test

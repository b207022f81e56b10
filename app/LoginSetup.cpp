/*
 * Builds the client's server-setup profile, whose Apply copies the saved login type, server, user
 * and password into PubState, and runs the setup dialog with that profile.
 */
#include "LoginSetup.h"

#include "PubState.h"

namespace client {

ServerSetupProfile ClientSetupProfile()
{
    ServerSetupProfile p;
    p.HelpTopic = QStringLiteral("htm/配置连接.htm");
    p.TestFailedText = QStringLiteral("连接信息错误，无法连接服务器数据库，请重新配置连接参数！");
    p.NoCatalogText =
        QStringLiteral("服务器连接成功，但服务器上还没有帐套，请先用帐套管理程序创建帐套！");
    p.EnterMovesFocus = true;
    p.Apply = [](const ConnParams& c) {
        PubState.DLtype = c.DLtype;
        PubState.ServerName = c.Server;
        PubState.DbUser = c.User;
        PubState.DbPass = c.Password;
    };
    return p;
}

void ShowLoginSetup(const QString& callFrom)
{
    TLoginSetupfrm f(ClientSetupProfile());
    f.CallFrom = callFrom;
    f.exec();
}

} // namespace client

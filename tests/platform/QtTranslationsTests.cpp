/*
 * Tests whether installQtTranslations makes Qt's own texts follow a locale, using the error text
 * of a refused local connection as the probe. Each test stores the returned translator in the
 * fixture, which uninstalls and deletes it afterwards.
 */
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace platform {
namespace {

/// The description Qt gives of a request to a port where nothing listens.
QString refusedConnectionDescription() {
    QTcpServer probe;
    // An empty string is returned if no port can be opened, so every expected-text comparison then
    // fails.
    if (!probe.listen(QHostAddress::LocalHost)) return {};
    const quint16 port = probe.serverPort();
    // Closing the listener leaves a known port that now refuses connections.
    probe.close();  // nothing listens there any more

    QNetworkAccessManager network;
    // Bypassing any proxy makes the error come from the closed port itself.
    network.setProxy(QNetworkProxy::NoProxy);
    std::unique_ptr<QNetworkReply> reply(
        network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // Waits at most 5000 ms for the reply to finish.
    finished.wait(5000);
    return reply->errorString();
}

class QtTranslationsTest : public ::testing::Test {
protected:
    // Uninstalling keeps one test's translator from changing the texts seen by later tests.
    void TearDown() override {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }

    QTranslator* translator = nullptr;
};

TEST_F(QtTranslationsTest, PlatformErrorDescriptionsFollowAChineseLocale) {
    // Confirms no translation is active before installing one.
    ASSERT_EQ(refusedConnectionDescription(), "Connection refused") << "Qt's own text before";
    translator = installQtTranslations(*QCoreApplication::instance(), QLocale(QLocale::Chinese, QLocale::China));
    ASSERT_NE(translator, nullptr) << "Qt's Chinese translations are installed with the system's Qt";
    EXPECT_EQ(refusedConnectionDescription(), QString::fromUtf8("连接被拒绝"));
}

TEST_F(QtTranslationsTest, AnEnglishLocaleKeepsQtsEnglishTexts) {
    translator = installQtTranslations(*QCoreApplication::instance(), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(refusedConnectionDescription(), "Connection refused");
}

TEST_F(QtTranslationsTest, ALocaleWithoutTranslationsInstallsNothing) {
    translator = installQtTranslations(*QCoreApplication::instance(), QLocale(QLocale::Zulu, QLocale::SouthAfrica));
    EXPECT_EQ(translator, nullptr);
}

}  // namespace
}  // namespace platform

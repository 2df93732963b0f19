// The sources and outputs a launch builds from its options.

#include "launch/RunBuilder.h"

#include "net/launch/TakingOptions.h"
#include "outputs/DmxSender.h"
#include "outputs/MqttPublisher.h"
#include "outputs/TslSender.h"
#include "outputs/WebTallyServer.h"
#include "sources/AtemAddress.h"
#include "sources/ObsAddress.h"
#include "support/FreePort.h"
#include "support/QtPrinters.h"
#include "switchers/ObsShotSource.h"
#include "switchers/TslShotSource.h"
#include "tally/CombinedShotSource.h"

#include <QFile>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

TEST(RunBuilderTest, TheDefaultSourceIsMixdesksQuery)
{
    QString problem;
    const std::unique_ptr<ShotSource> source = makeShotSource(RunOptions {}, &problem);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->notRunningWarning(), QStringLiteral("Mixdesk is not running"));
}

TEST(RunBuilderTest, AnUnknownSourceIsRefusedWithItsName)
{
    RunOptions options;
    options.source = QStringLiteral("ndi://studio");
    QString problem;
    EXPECT_EQ(makeShotSource(options, &problem), nullptr);
    EXPECT_TRUE(problem.startsWith(QStringLiteral("unknown source 'ndi://studio'"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("vmix://HOST[:PORT]"))) << problem.toStdString();
}

TEST(RunBuilderTest, WithoutTslOptionsThereIsNoTslSenderAndNoProblem)
{
    QString problem;
    EXPECT_EQ(makeTslSender(RunOptions {}, &problem), nullptr);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

TEST(RunBuilderTest, TslOptionsMakeASender)
{
    RunOptions options;
    options.tsl50Destinations = { QStringLiteral("udp://127.0.0.1:8900") };
    QString problem;
    EXPECT_NE(makeTslSender(options, &problem), nullptr) << problem.toStdString();
}

TEST(RunBuilderTest, ABadTslDestinationIsAUsageProblem)
{
    RunOptions options;
    options.tsl31Destinations = { QStringLiteral("studio:8900") };
    QString problem;
    EXPECT_EQ(makeTslSender(options, &problem), nullptr);
    EXPECT_EQ(
        problem, QStringLiteral("bad TSL destination 'studio:8900': expected udp://HOST:PORT or tcp://HOST:PORT"));
}

TEST(RunBuilderTest, AnOffsetPastTheThreeOneAddressesIsRefused)
{
    RunOptions options;
    options.tsl31Destinations = { QStringLiteral("udp://127.0.0.1:8900") };
    options.tslIndexOffset = 119;
    QString problem;
    EXPECT_EQ(makeTslSender(options, &problem), nullptr);
    EXPECT_EQ(problem,
        QStringLiteral("--tsl-offset 119 is too large for --tsl: display indexes end at 126, so the offset can "
                       "be at most 118"));
    options.tslIndexOffset = 118;
    EXPECT_NE(makeTslSender(options, &problem), nullptr);
}

TEST(RunBuilderTest, ATslSourceListensWhereItsAddressSays)
{
    RunOptions options;
    options.source = QStringLiteral("tsl5://127.0.0.1:0");
    QString problem;
    // Port 0 is not a port a switcher can be told to send to.
    EXPECT_EQ(makeShotSource(options, &problem), nullptr);
    EXPECT_TRUE(problem.contains(QStringLiteral("1 to 65535"))) << problem.toStdString();
}

TEST(RunBuilderTest, ATslSourceOnAPortInUseIsAProblemNotACrash)
{
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0));
    RunOptions options;
    options.source = QStringLiteral("tsl://127.0.0.1:%1").arg(holder.localPort());
    QString problem;
    EXPECT_EQ(makeShotSource(options, &problem), nullptr);
    EXPECT_TRUE(problem.startsWith(QStringLiteral("cannot listen for TSL UMD 3.1 on UDP"))) << problem.toStdString();
}

TEST(RunBuilderTest, AFreeTslSourcePortGivesASourceThatWaitsForMessages)
{
    const quint16 port = freeUdpPort();
    ASSERT_NE(port, 0);
    RunOptions options;
    options.source = QStringLiteral("tsl5://127.0.0.1:%1").arg(port);
    QString problem;
    const std::unique_ptr<ShotSource> source = makeShotSource(options, &problem);
    ASSERT_NE(source, nullptr) << problem.toStdString();
    EXPECT_FALSE(source->isRunning());
    EXPECT_EQ(source->notRunningWarning(), QStringLiteral("No TSL messages received"));
}

TEST(RunBuilderTest, TheWebTallyPageIsOffUnlessAsked)
{
    QStringList arguments { QStringLiteral("map.tlx") };
    RunOptions options;
    EXPECT_EQ(takingOptions(arguments, &options), std::nullopt);
    EXPECT_FALSE(options.web);
    QString problem;
    EXPECT_EQ(startWebTally(options, &problem), nullptr);
    EXPECT_TRUE(problem.isEmpty());
}

TEST(RunBuilderTest, AnObsAddressChoosesOBSStudio)
{
    RunOptions options;
    options.source = QStringLiteral("obs://127.0.0.1:1");
    QString problem;
    const std::unique_ptr<ShotSource> source = makeShotSource(options, &problem);
    ASSERT_NE(source, nullptr) << problem.toStdString();
    EXPECT_EQ(source->displayName(), QStringLiteral("OBS Studio"));
    EXPECT_EQ(source->notRunningWarning(), QStringLiteral("OBS Studio is not connected"));
    EXPECT_FALSE(source->isRunning());
}

TEST(RunBuilderTest, AMalformedObsAddressIsRefusedSayingWhatIsExpected)
{
    for (const char* text :
        { "obs://", "obs://host:0", "obs://host:99999", "obs://host:port", "obs://host/path", "obs://user@host" }) {
        RunOptions options;
        options.source = QString::fromLatin1(text);
        QString problem;
        EXPECT_EQ(makeShotSource(options, &problem), nullptr) << text;
        EXPECT_TRUE(problem.contains(QStringLiteral("obs://HOST:PORT"))) << text << ": " << problem.toStdString();
        EXPECT_TRUE(problem.contains(options.source)) << problem.toStdString();
    }
}

TEST(RunBuilderTest, AnUnreadablePasswordFileIsRefusedWithItsName)
{
    RunOptions options;
    options.source = QStringLiteral("obs://127.0.0.1:1");
    options.passwordFile = QStringLiteral("/nonexistent/obs-password");
    QString problem;
    EXPECT_EQ(makeShotSource(options, &problem), nullptr);
    EXPECT_TRUE(problem.contains(QStringLiteral("/nonexistent/obs-password"))) << problem.toStdString();
}

TEST(RunBuilderTest, ThePasswordIsTheFirstLineOfTheFileWithoutItsLineEnd)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("password")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("s3cret words\r\nsecond line\n");
    file.close();
    RunOptions options;
    options.passwordFile = file.fileName();
    QString problem;
    EXPECT_EQ(readSwitcherPassword(options, &problem), QStringLiteral("s3cret words"));
}

TEST(RunBuilderTest, WithoutAPasswordFileThePasswordComesFromTheEnvironment)
{
    qputenv("MIXDESK_TALLY_OBS_PASSWORD", "from the environment");
    QString problem;
    EXPECT_EQ(readSwitcherPassword(RunOptions {}, &problem), QStringLiteral("from the environment"));
    qunsetenv("MIXDESK_TALLY_OBS_PASSWORD");
    EXPECT_EQ(readSwitcherPassword(RunOptions {}, &problem), QString());
}

TEST(RunBuilderTest, TheSecretStoresPasswordIsAwaitedOnlyWhenNeitherFileNorEnvironmentGiveOne)
{
    qunsetenv("MIXDESK_TALLY_OBS_PASSWORD");
    RunOptions options;
    options.source = QStringLiteral("obs://127.0.0.1:1");
    options.passwordFromSecretStore = true;
    QString problem;
    std::unique_ptr<ShotSource> source = makeShotSource(options, &problem);
    ASSERT_NE(qobject_cast<ObsShotSource*>(source.get()), nullptr) << problem.toStdString();
    EXPECT_TRUE(qobject_cast<ObsShotSource*>(source.get())->awaitsPassword());
    qputenv("MIXDESK_TALLY_OBS_PASSWORD", "from the environment");
    source = makeShotSource(options, &problem);
    EXPECT_FALSE(qobject_cast<ObsShotSource*>(source.get())->awaitsPassword());
    qunsetenv("MIXDESK_TALLY_OBS_PASSWORD");
    options.passwordFromSecretStore = false;
    source = makeShotSource(options, &problem);
    EXPECT_FALSE(qobject_cast<ObsShotSource*>(source.get())->awaitsPassword())
        << "a source from the command line takes no password from the store";
}

TEST(RunBuilderTest, WithNoOutputsAskedForNoneStartsAndNothingIsAProblem)
{
    QString problem;
    const std::optional<StartedOutputs> outputs = startOutputs(RunOptions {}, &problem);
    ASSERT_TRUE(outputs.has_value());
    EXPECT_EQ(outputs->tsl, nullptr);
    EXPECT_EQ(outputs->web, nullptr);
}

TEST(RunBuilderTest, ABadTslDestinationIsAUsageProblemAndABusyWebPortIsNot)
{
    RunOptions badDestination;
    badDestination.tsl50Destinations = { QStringLiteral("ftp://studio:21") };
    QString problem;
    EXPECT_FALSE(checkOutputs(badDestination, &problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_FALSE(startOutputs(badDestination, &problem).has_value());

    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    QStringList arguments { QStringLiteral("--web"), QStringLiteral("127.0.0.1:%1").arg(taken.serverPort()) };
    RunOptions busyPort;
    ASSERT_EQ(takingOptions(arguments, &busyPort), std::nullopt);
    EXPECT_TRUE(checkOutputs(busyPort, &problem)) << problem.toStdString();
    EXPECT_FALSE(startOutputs(busyPort, &problem).has_value());
    EXPECT_TRUE(problem.contains(QString::number(taken.serverPort()))) << problem.toStdString();
}

TEST(RunBuilderTest, ATslSourceWithAnAllowListHearsOnlyThoseSenders)
{
    RunOptions options;
    options.source = QStringLiteral("tsl5://127.0.0.1:%1").arg(freeUdpPort());
    options.tslAllowedSenders = { QStringLiteral("10.0.0.5"), QStringLiteral("10.0.1.0/24") };
    QString problem;
    const std::unique_ptr<ShotSource> source = makeShotSource(options, &problem);
    ASSERT_NE(source, nullptr) << problem.toStdString();
    const auto* tsl = qobject_cast<TslShotSource*>(source.get());
    ASSERT_NE(tsl, nullptr);
    EXPECT_EQ(
        tsl->allowedSenders().entries(), (QStringList { QStringLiteral("10.0.0.5"), QStringLiteral("10.0.1.0/24") }));
}

TEST(RunBuilderTest, WithoutTslAllowATslSourceHearsEverySender)
{
    RunOptions options;
    options.source = QStringLiteral("tsl5://127.0.0.1:%1").arg(freeUdpPort());
    QString problem;
    const std::unique_ptr<ShotSource> source = makeShotSource(options, &problem);
    ASSERT_NE(source, nullptr) << problem.toStdString();
    EXPECT_TRUE(qobject_cast<TslShotSource*>(source.get())->allowedSenders().isEmpty());
}

TEST(RunBuilderTest, TslSilenceSetsTheSourcesSilenceLimitAndZeroLiftsIt)
{
    RunOptions options;
    options.source = QStringLiteral("tsl5://127.0.0.1:%1").arg(freeUdpPort());
    options.tslSilenceSeconds = 20;
    QString problem;
    std::unique_ptr<ShotSource> source = makeShotSource(options, &problem);
    ASSERT_NE(source, nullptr) << problem.toStdString();
    EXPECT_EQ(qobject_cast<TslShotSource*>(source.get())->silenceLimit(), std::chrono::milliseconds(20'000));
    source.reset();
    options.tslSilenceSeconds = 0;
    source = makeShotSource(options, &problem);
    ASSERT_NE(source, nullptr) << problem.toStdString();
    EXPECT_EQ(qobject_cast<TslShotSource*>(source.get())->silenceLimit(), std::nullopt);
    source.reset();
    options.tslSilenceSeconds.reset();
    source = makeShotSource(options, &problem);
    ASSERT_NE(source, nullptr) << problem.toStdString();
    EXPECT_EQ(qobject_cast<TslShotSource*>(source.get())->silenceLimit(), TslShotSource::defaultSilenceLimit);
}

TEST(RunBuilderTest, TslSilenceWithAnotherSourceIsAProblem)
{
    RunOptions options;
    options.source = QStringLiteral("atem://127.0.0.1");
    options.tslSilenceSeconds = 20;
    QString problem;
    EXPECT_EQ(makeShotSource(options, &problem), nullptr);
    EXPECT_EQ(
        problem, QStringLiteral("--tsl-silence applies to a TSL source (tsl://, tsl5://…), not to 'atem://127.0.0.1'"));
}

TEST(RunBuilderTest, TslAllowWithAnotherSourceIsAProblem)
{
    RunOptions options;
    options.tslAllowedSenders = { QStringLiteral("10.0.0.5") };
    QString problem;
    EXPECT_EQ(makeShotSource(options, &problem), nullptr);
    EXPECT_EQ(problem, QStringLiteral("--tsl-allow applies to a TSL source (tsl://, tsl5://…), not to 'mixdesk'"));
}

TEST(RunBuilderTest, AnAtemAddressMakesAnAtemSourceOnPort9910UnlessAnotherIsGiven)
{
    RunOptions options;
    options.source = QStringLiteral("atem://127.0.0.1");
    QString problem;
    const std::unique_ptr<ShotSource> source = makeShotSource(options, &problem);
    ASSERT_NE(source, nullptr) << problem.toStdString();
    EXPECT_EQ(source->kind(), ShotSource::Kind::atem);
    EXPECT_EQ(source->notRunningWarning(), QStringLiteral("ATEM switcher is not connected"));
    EXPECT_FALSE(source->isRunning());
    EXPECT_EQ(AtemAddress::parse(options.source, nullptr)->port, 9910);
    EXPECT_EQ(AtemAddress::parse(QStringLiteral("atem://studio:9911"), nullptr)->port, 9911);
    EXPECT_EQ(
        AtemAddress::parse(QStringLiteral("atem://[::1]:9911"), nullptr)->display(), QStringLiteral("[::1]:9911"));
}

TEST(RunBuilderTest, ABadAtemAddressIsRefusedWithWhatIsExpected)
{
    RunOptions options;
    options.source = QStringLiteral("atem://studio:99999");
    QString problem;
    EXPECT_EQ(makeShotSource(options, &problem), nullptr);
    EXPECT_TRUE(problem.contains(QStringLiteral("expected atem://HOST or atem://HOST:PORT"))) << problem.toStdString();
    options.source = QStringLiteral("atem://studio/path");
    EXPECT_EQ(makeShotSource(options, &problem), nullptr);
    EXPECT_TRUE(problem.contains(QStringLiteral("only a host and a port"))) << problem.toStdString();
}

TEST(RunBuilderTest, AVmixAddressMakesAVmixSourceOnItsTcpApiPort8099UnlessAnotherIsGiven)
{
    RunOptions options;
    options.source = QStringLiteral("vmix://127.0.0.1");
    QString problem;
    const std::unique_ptr<ShotSource> source = makeShotSource(options, &problem);
    ASSERT_NE(source, nullptr) << problem.toStdString();
    EXPECT_EQ(source->kind(), ShotSource::Kind::vmix);
    EXPECT_EQ(source->notRunningWarning(), QStringLiteral("vMix is not connected"));
    EXPECT_FALSE(source->isRunning());
    EXPECT_EQ(source->details().followed, QStringLiteral("vMix at 127.0.0.1:8099"));
    options.source = QStringLiteral("VMIX://studio:8088/api");
    EXPECT_EQ(makeShotSource(options, &problem), nullptr);
    EXPECT_EQ(problem,
        QStringLiteral("bad vMix address 'VMIX://studio:8088/api': only a host and a port may follow vmix:// "
                       "(expected vmix://HOST or vmix://HOST:PORT)"));
}

TEST(RunBuilderTest, WithoutMqttOptionsNothingIsPublishedAndNothingCountsAsGiven)
{
    QStringList arguments { QStringLiteral("--tsl"), QStringLiteral("udp://127.0.0.1:4003") };
    RunOptions options;
    ASSERT_EQ(takingOptions(arguments, &options), std::nullopt);
    EXPECT_FALSE(options.mqttGiven);
    QString problem;
    EXPECT_TRUE(makeMqttPublishers(options, &problem).empty());
    EXPECT_TRUE(problem.isEmpty());
}

TEST(RunBuilderTest, EachMqttBrokerGetsAPublisherUnderItsPrefixOrTheMachinesName)
{
    RunOptions options;
    options.mqttBrokers = { QStringLiteral("mqtt://127.0.0.1:1"), QStringLiteral("mqtt://127.0.0.1:1/studio/a") };
    QString problem;
    const std::vector<std::unique_ptr<MqttPublisher>> publishers = makeMqttPublishers(options, &problem);
    ASSERT_EQ(publishers.size(), 2u) << problem.toStdString();
    EXPECT_EQ(
        publishers[0]->topicPrefix(), QStringLiteral("mixdesk-tally/") + mqttInstanceName(QSysInfo::machineHostName()));
    EXPECT_EQ(publishers[1]->topicPrefix(), QStringLiteral("studio/a"));
}

TEST(RunBuilderTest, ABadMqttBrokerOrAnUnreadableMqttFileIsAUsageProblem)
{
    RunOptions badBroker;
    badBroker.mqttBrokers = { QStringLiteral("mqtt://tally:secret@broker") };
    QString problem;
    EXPECT_FALSE(startOutputs(badBroker, &problem).has_value());
    EXPECT_FALSE(checkOutputs(badBroker, &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("a password does not go in the address"))) << problem.toStdString();

    RunOptions noPasswordFile;
    noPasswordFile.mqttBrokers = { QStringLiteral("mqtt://tally@127.0.0.1:1") };
    noPasswordFile.mqttPasswordFile = QStringLiteral("/nonexistent/mqtt-password");
    EXPECT_FALSE(checkOutputs(noPasswordFile, nullptr));
    EXPECT_FALSE(startOutputs(noPasswordFile, &problem).has_value());
    EXPECT_TRUE(problem.startsWith(QStringLiteral("cannot read the password file '/nonexistent/mqtt-password'")))
        << problem.toStdString();

    RunOptions noCaFile;
    noCaFile.mqttBrokers = { QStringLiteral("mqtts://127.0.0.1:1") };
    noCaFile.mqttCaFile = QStringLiteral("/nonexistent/ca.pem");
    EXPECT_FALSE(checkOutputs(noCaFile, nullptr));
    EXPECT_FALSE(startOutputs(noCaFile, &problem).has_value());
    EXPECT_EQ(problem, QStringLiteral("cannot read the MQTT CA file '/nonexistent/ca.pem'"));
}

namespace {

// A password file holding text, with the permissions given.
QString passwordFile(const QTemporaryDir& directory, const QByteArray& text, QFileDevice::Permissions permissions)
{
    const QString path = directory.filePath(QStringLiteral("mqtt-password"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    EXPECT_TRUE(QFile::setPermissions(path, permissions));
    return path;
}

RunOptions withPasswordFile(const QString& path)
{
    RunOptions options;
    options.mqttBrokers = { QStringLiteral("mqtt://tally@127.0.0.1:1") };
    options.mqttPasswordFile = path;
    return options;
}

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

TEST(RunBuilderTest, AnEmptyMqttPasswordFileIsAUsageProblem)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    for (const QByteArray& text : { QByteArray(), QByteArray("\n"), QByteArray("\r\nsecret\n") }) {
        const RunOptions options = withPasswordFile(passwordFile(directory, text, ownerOnly));
        QString problem;
        EXPECT_FALSE(checkOutputs(options, &problem)) << text.toStdString();
        EXPECT_EQ(problem,
            QStringLiteral("the MQTT password file '%1' is empty; write the password on its first line")
                .arg(options.mqttPasswordFile));
        problem.clear();
        EXPECT_FALSE(startOutputs(options, &problem).has_value());
        EXPECT_TRUE(problem.contains(QStringLiteral("is empty"))) << problem.toStdString();
    }
}

TEST(RunBuilderTest, AnMqttPasswordFileOthersCanReadIsUsedWithAWarning)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const RunOptions options = withPasswordFile(
        passwordFile(directory, "secret\n", ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QString problem;
    testing::internal::CaptureStderr();
    const bool checked = checkOutputs(options, &problem);
    const std::string saidOnChecking = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(checked) << problem.toStdString();
    // Checked first and started next: said once, when it is used.
    EXPECT_EQ(saidOnChecking, std::string());
    testing::internal::CaptureStderr();
    const std::vector<std::unique_ptr<MqttPublisher>> publishers = makeMqttPublishers(options, &problem);
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(publishers.size(), 1u) << problem.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("warning: the MQTT password file '%1' is readable by others; keep it to "
                                             "yourself: chmod 600 %1")
                                  .arg(options.mqttPasswordFile)))
        << said.toStdString();
}

TEST(RunBuilderTest, AnMqttPasswordFileOnlyItsOwnerCanReadIsUsedWithoutAWord)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const RunOptions options = withPasswordFile(passwordFile(directory, "secret\n", ownerOnly));
    QString problem;
    testing::internal::CaptureStderr();
    const std::vector<std::unique_ptr<MqttPublisher>> publishers = makeMqttPublishers(options, &problem);
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(publishers.size(), 1u) << problem.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("readable by others"))) << said.toStdString();
}

TEST(RunBuilderTest, WithoutDmxOptionsThereIsNoDmxSenderAndNoProblem)
{
    QString problem;
    EXPECT_EQ(makeDmxSender(RunOptions {}, &problem), nullptr);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

TEST(RunBuilderTest, DmxOptionsMakeOneSenderForEveryDestinationWithTheLayout)
{
    RunOptions options;
    options.dmxDestinations = { QStringLiteral("artnet://127.0.0.1:6999/4") };
    options.dmxStartChannel = 5;
    options.dmxLayout = QStringLiteral("single");
    QString problem;
    const std::unique_ptr<DmxSender> sender = makeDmxSender(options, &problem);
    ASSERT_NE(sender, nullptr) << problem.toStdString();
    ASSERT_EQ(sender->destinations().size(), 1);
    EXPECT_EQ(sender->destinations()[0].toString(), QStringLiteral("artnet://127.0.0.1:6999/4"));
    EXPECT_EQ(sender->layout().kind(), DmxLayout::Kind::single);
    EXPECT_EQ(sender->layout().startChannel(), 5);
}

TEST(RunBuilderTest, ABadDmxDestinationOrAStartTheLightsDoNotFitAfterIsAUsageProblem)
{
    RunOptions options;
    options.dmxDestinations = { QStringLiteral("artnet:///1") };
    QString problem;
    EXPECT_FALSE(checkOutputs(options, &problem));
    EXPECT_TRUE(problem.startsWith(QStringLiteral("bad Art-Net address 'artnet:///1': no host")))
        << problem.toStdString();
    options.dmxDestinations = { QStringLiteral("artnet://127.0.0.1") };
    options.dmxStartChannel = 500;
    EXPECT_FALSE(checkOutputs(options, &problem));
    EXPECT_EQ(problem,
        QStringLiteral("--dmx-start: the 8 lights take 24 channels in the rgb layout, so the first channel must be "
                       "between 1 and 489, not 500"));
    EXPECT_EQ(makeDmxSender(options, &problem), nullptr);
}

TEST(RunBuilderTest, SeveralSourcesAreFollowedAsOneLabelledByKindOrByTheUser)
{
    RunOptions options;
    options.source = QStringLiteral("atem://127.0.0.1:9910");
    options.additionalSources = { QStringLiteral("vmix://127.0.0.1:8099"), QStringLiteral("atem://127.0.0.1:9911"),
        QStringLiteral("Playback=vmix://127.0.0.1:8100") };
    QString problem;
    const std::unique_ptr<ShotSource> source = makeShotSource(options, &problem);
    ASSERT_NE(source, nullptr) << problem.toStdString();
    auto* combined = qobject_cast<CombinedShotSource*>(source.get());
    ASSERT_NE(combined, nullptr);
    ASSERT_EQ(combined->memberCount(), 4);
    EXPECT_EQ(combined->displayName(), QStringLiteral("ATEM + vMix + ATEM 2 + Playback"));
    EXPECT_EQ(combined->member(2).kind(), ShotSource::Kind::atem);
    EXPECT_EQ(combined->member(3).kind(), ShotSource::Kind::vmix);
}

TEST(RunBuilderTest, OneSourceIsFollowedByItselfEvenUnderALabel)
{
    RunOptions options;
    options.source = QStringLiteral("Studio=atem://127.0.0.1:9910");
    QString problem;
    const std::unique_ptr<ShotSource> source = makeShotSource(options, &problem);
    ASSERT_NE(source, nullptr) << problem.toStdString();
    EXPECT_EQ(qobject_cast<CombinedShotSource*>(source.get()), nullptr);
    EXPECT_EQ(source->kind(), ShotSource::Kind::atem);
}

TEST(RunBuilderTest, AmongSeveralSourcesABadOneOrTwoAlikeLabelsAreRefused)
{
    RunOptions options;
    options.source = QStringLiteral("atem://127.0.0.1");
    options.additionalSources = { QStringLiteral("ndi://studio") };
    QString problem;
    EXPECT_FALSE(checkShotSource(options, &problem));
    EXPECT_TRUE(problem.startsWith(QStringLiteral("unknown source 'ndi://studio'"))) << problem.toStdString();
    options.additionalSources = { QStringLiteral("ATEM=vmix://127.0.0.1") };
    EXPECT_EQ(makeShotSource(options, &problem), nullptr);
    EXPECT_TRUE(problem.contains(QStringLiteral("two sources are labelled 'ATEM'"))) << problem.toStdString();
}

TEST(RunBuilderTest, AKindsOptionAmongSeveralSourcesNeedsOneOfThatKind)
{
    RunOptions options;
    options.source = QStringLiteral("atem://127.0.0.1");
    options.additionalSources = { QStringLiteral("vmix://127.0.0.1") };
    options.tslAllowedSenders = { QStringLiteral("10.0.0.5") };
    QString problem;
    EXPECT_FALSE(checkShotSource(options, &problem));
    EXPECT_EQ(problem,
        QStringLiteral("--tsl-allow applies to a TSL source (tsl://, tsl5://…), and none of the sources is one"));
    const quint16 port = freeUdpPort();
    options.additionalSources.append(QStringLiteral("tsl://127.0.0.1:%1").arg(port));
    problem.clear();
    EXPECT_TRUE(checkShotSource(options, &problem)) << problem.toStdString();
}

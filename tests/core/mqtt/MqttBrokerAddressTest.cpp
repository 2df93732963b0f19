#include "mqtt/MqttBrokerAddress.h"

#include <gtest/gtest.h>

namespace {

MqttBrokerAddress parsed(const QString& text)
{
    QString problem;
    const std::optional<MqttBrokerAddress> address = MqttBrokerAddress::parse(text, &problem);
    EXPECT_TRUE(address) << problem.toStdString();
    return address.value_or(MqttBrokerAddress {});
}

QString refusal(const QString& text)
{
    QString problem;
    EXPECT_FALSE(MqttBrokerAddress::parse(text, &problem)) << text.toStdString();
    return problem;
}

} // namespace

TEST(MqttBrokerAddressTest, APlainHostTakesThePlainPortAndTheDefaultPrefix)
{
    const MqttBrokerAddress address = parsed(QStringLiteral("mqtt://broker.studio"));
    EXPECT_FALSE(address.tls);
    EXPECT_EQ(address.host, QStringLiteral("broker.studio"));
    EXPECT_EQ(address.port, 1883);
    EXPECT_TRUE(address.user.isEmpty());
    EXPECT_EQ(address.topicPrefix(QStringLiteral("desk-a")), QStringLiteral("mixdesk-tally/desk-a"));
}

TEST(MqttBrokerAddressTest, TlsTakesItsOwnPortAndEveryPartIsRead)
{
    const MqttBrokerAddress address = parsed(QStringLiteral("mqtts://tally@10.0.0.5:9883/studio/a/"));
    EXPECT_TRUE(address.tls);
    EXPECT_EQ(address.user, QStringLiteral("tally"));
    EXPECT_EQ(address.host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(address.port, 9883);
    EXPECT_EQ(address.topicPrefix(QStringLiteral("ignored")), QStringLiteral("studio/a"));
    EXPECT_EQ(address.toString(), QStringLiteral("mqtts://tally@10.0.0.5:9883/studio/a"));
    EXPECT_EQ(parsed(QStringLiteral("mqtts://broker")).port, 8883);
}

TEST(MqttBrokerAddressTest, APasswordInTheAddressIsRefusedWithWhereItGoes)
{
    EXPECT_TRUE(
        refusal(QStringLiteral("mqtt://tally:secret@broker")).contains(QStringLiteral("a password does not go")));
}

TEST(MqttBrokerAddressTest, BadAddressesSayWhatIsExpected)
{
    EXPECT_EQ(refusal(QStringLiteral("broker:1883")),
        QStringLiteral("bad MQTT broker 'broker:1883': expected mqtt://[USER@]HOST[:PORT][/PREFIX] or mqtts://..."));
    EXPECT_TRUE(refusal(QStringLiteral("mqtt://")).contains(QStringLiteral("no host")));
    EXPECT_TRUE(refusal(QStringLiteral("mqtt://broker:0")).contains(QStringLiteral("port")));
    EXPECT_TRUE(refusal(QStringLiteral("mqtt://broker:99999")).contains(QStringLiteral("expected")));
    EXPECT_TRUE(refusal(QStringLiteral("mqtt://broker/studio/#")).contains(QStringLiteral("+ or #")));
    EXPECT_TRUE(refusal(QStringLiteral("mqtt://broker/a//b")).contains(QStringLiteral("empty level")));
    EXPECT_TRUE(refusal(QStringLiteral("mqtt://broker/a?x=1")).contains(QStringLiteral("expected")));
}

TEST(MqttBrokerAddressTest, TheInstanceNameIsOneTopicLevel)
{
    EXPECT_EQ(mqttInstanceName(QStringLiteral("desk/a+b#c d")), QStringLiteral("desk-a-b-c-d"));
    EXPECT_EQ(mqttInstanceName(QString()), QStringLiteral("studio"));
}

TEST(MqttBrokerAddressTest, APercentEncodedNulInThePrefixIsRefusedWithItsOwnMessage)
{
    EXPECT_TRUE(refusal(QStringLiteral("mqtt://broker/studio%00/a")).contains(QStringLiteral("NUL")));
}

TEST(MqttBrokerAddressTest, PercentEncodedWildcardsInThePrefixAreRefused)
{
    EXPECT_TRUE(refusal(QStringLiteral("mqtt://broker/studio%23")).contains(QStringLiteral("+ or #")));
    EXPECT_TRUE(refusal(QStringLiteral("mqtt://broker/studio%2B/a")).contains(QStringLiteral("+ or #")));
    EXPECT_TRUE(refusal(QStringLiteral("mqtt://broker/a+b")).contains(QStringLiteral("+ or #")));
}

TEST(MqttBrokerAddressTest, APrefixUnderTheBrokersOwnTopicsIsRefused)
{
    EXPECT_TRUE(refusal(QStringLiteral("mqtt://broker/$SYS/tally")).contains(QStringLiteral("start with $")));
    EXPECT_TRUE(refusal(QStringLiteral("mqtt://broker/%24SYS/tally")).contains(QStringLiteral("start with $")));
    // Further in, a $ is an ordinary character.
    EXPECT_EQ(parsed(QStringLiteral("mqtt://broker/studio/$a")).prefix, QStringLiteral("studio/$a"));
}

TEST(MqttBrokerAddressTest, APrefixTooLongForATopicIsRefusedWithItsLength)
{
    const QString tooLong = QString(70 * 1024, QLatin1Char('p'));
    const QString why = refusal(QStringLiteral("mqtt://broker/") + tooLong);
    EXPECT_TRUE(why.contains(QStringLiteral("71680 bytes"))) << why.toStdString();
    // The address is quoted cut short, so that the reason can be read.
    EXPECT_LT(why.size(), 300);
    // "/light/8/state" must still fit behind the longest prefix taken.
    const qsizetype longest = 65535 - qsizetype(sizeof("/light/8/state") - 1);
    EXPECT_EQ(parsed(QStringLiteral("mqtt://broker/") + QString(longest, QLatin1Char('p'))).prefix.size(), longest);
    EXPECT_TRUE(refusal(QStringLiteral("mqtt://broker/") + QString(longest + 1, QLatin1Char('p')))
                    .contains(QStringLiteral("at most %1").arg(longest)));
}

TEST(MqttBrokerAddressTest, ThePrefixLengthIsCountedInUtf8Bytes)
{
    // Two bytes each in UTF-8: half as many characters fit.
    const qsizetype longest = 65535 - qsizetype(sizeof("/light/8/state") - 1);
    const QString twoByte = QString(longest / 2 + 1, QChar(0x00e9));
    EXPECT_TRUE(refusal(QStringLiteral("mqtt://broker/") + twoByte).contains(QStringLiteral("bytes long")));
}

TEST(MqttBrokerAddressTest, AUserNameWithAPlusIsTaken)
{
    EXPECT_EQ(parsed(QStringLiteral("mqtt://us+er@broker/studio")).user, QStringLiteral("us+er"));
    EXPECT_EQ(parsed(QStringLiteral("mqtt://us%2Ber@broker")).user, QStringLiteral("us+er"));
    EXPECT_EQ(parsed(QStringLiteral("mqtt://us%23er@broker")).user, QStringLiteral("us#er"));
}

TEST(MqttBrokerAddressTest, APercentEncodedNulInTheUserNameIsRefusedWithItsOwnMessage)
{
    const QString why = refusal(QStringLiteral("mqtt://us%00er@broker/studio"));
    EXPECT_TRUE(why.contains(QStringLiteral("user name"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("NUL"))) << why.toStdString();
}

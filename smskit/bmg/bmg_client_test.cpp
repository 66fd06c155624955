#include "smskit/bmg/bmg_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "smskit/platform/exceptions.h"
#include "smskit/platform/sysutils.h"
#include "testing/test_bmg_session.h"

namespace smskit {
namespace {

using test::PumpUntil;
using test::Refusal;
using test::TBMGSession;

class BMGClient : public ::testing::Test {
 protected:
  TBMGSession S;
  TBMGClient& C = S.Client;
  TBMGSim& G = S.Gateway;
};

TEST_F(BMGClient, LogInReadsTheVersionAndEnablesDCS) {
  std::vector<std::string> events;
  C.AfterOpen = [&](TConnection*) { events.push_back("after open"); };
  C.OnBusyChanged = [&](TObject*, bool busy) { events.push_back(busy ? "busy" : "idle"); };
  C.Open();
  EXPECT_TRUE(C.GetActive());
  EXPECT_EQ(C.GetServerVersion(), 0x0114);
  EXPECT_EQ(C.GetParams().GetValue("VERSION"), "1.14");
  EXPECT_FALSE(C.AutoDelivery);
  EXPECT_EQ(G.GetDCS(test::kBMGUser), 3);
  EXPECT_EQ(S.ReceivedSince(0), (std::vector<std::string>{std::string("01\talice\t") + test::kBMGPassword + "\t",
                                                          "53\t0003\t"}));
  // Attaching the transport, the log-in, and DCS ENABLE after AfterOpen: each is a busy period.
  EXPECT_EQ(events, (std::vector<std::string>{"busy", "idle", "busy", "idle", "after open", "busy", "idle"}));
  EXPECT_TRUE(C.smTestConnection());
  C.Close();
  EXPECT_EQ(S.ReceivedSince(0).back(), "02\t");
  EXPECT_FALSE(C.smTestConnection());
  EXPECT_TRUE(G.GetViolations().empty()) << G.GetViolations().front();
}

TEST(BMGVersion, TextToBCD) {
  struct Case {
    const char* Text;
    std::uint16_t BCD;
  };
  for (const Case& c : {Case{"1.1", 0x0110}, Case{"1.14", 0x0114}, Case{"2", 0x0200}, Case{"1.10", 0x0110},
                        Case{"12.3", 0x1230}})
    EXPECT_EQ(BMGVersionFromText(c.Text), c.BCD) << c.Text;
}

TEST(BMGClientLogIn, RefusalsGiveTheGatewaysTextsAndGiveTheTransportBack) {
  struct Case {
    int Nak;  // 0: set the gateway up instead
    std::function<void(TBMGSim&)> Setup;
    std::string Expected;
  };
  const Case cases[] = {
      {.Nak = 3, .Setup = nullptr, .Expected = "3: Chybné heslo\rUživateli je zakázán přístup\r"},
      {.Nak = 8, .Setup = nullptr, .Expected = "8: Uživatel je již zaregistrován"},
      {.Nak = 1101, .Setup = nullptr, .Expected = "1101: Uživatel je již přihlášen (1101)"},
      {.Nak = 1001, .Setup = nullptr, .Expected = "1001: Přihlášení do systému je zakázáno (1001)"},
      {.Nak = 0, .Setup = [](TBMGSim& g) { g.AddUser(test::kBMGUser, "other"); }, .Expected = "1: Chybné heslo\r"},
      {.Nak = 0, .Setup = [](TBMGSim& g) { g.RemoveUser(test::kBMGUser); }, .Expected = "9999: Uživatel nebyl nalezen (9999)"},
      {.Nak = 0, .Setup = [](TBMGSim& g) { g.SetActive(false); }, .Expected = "8888: GATE není aktivní (8888)"},
  };
  for (const Case& c : cases) {
    TBMGSession s;
    bool ownHandlerCalled = false;
    s.Link.OnRxChar = [&](TObject*, int) { ownHandlerCalled = true; };
    if (c.Nak != 0) s.Gateway.NakNext(1, c.Nak);
    if (c.Setup) c.Setup(s.Gateway);
    EXPECT_EQ(Refusal([&] { s.Client.Open(); }), c.Expected);
    EXPECT_FALSE(s.Client.GetActive());
    EXPECT_FALSE(s.Link.GetDontSynchronize());
    // No log-out for a log-in that failed; the transport has its own handler back.
    EXPECT_EQ(s.Gateway.GetReceived().size(), 1u) << c.Expected;
    s.Gateway.Inject({{61, {"0001"}}});
    EXPECT_TRUE(PumpUntil([&] { return ownHandlerCalled; })) << c.Expected;
  }
}

TEST(BMGClientVersion, NewerCommandsAreRefusedBeforeAnythingIsSent) {
  TBMGSession s("1.10");
  // Against a 1.10 gateway the DCS ENABLE of the opening fails after the component became active.
  EXPECT_EQ(Refusal([&] { s.Client.Open(); }), "-1: Příkaz DCS ENABLE není podporován touto verzí BMG");
  EXPECT_TRUE(s.Client.GetActive());
  EXPECT_EQ(s.Client.GetServerVersion(), 0x0110);
  const std::size_t sent = s.Gateway.GetReceived().size();
  EXPECT_EQ(Refusal([&] { s.Client.smChangePassword("new"); }), "-1: Příkaz CHANGE PAS není podporován touto verzí BMG");
  EXPECT_EQ(Refusal([&] { s.Client.smSubmitBin("123", "x"); }), "-1: Příkaz SUBMIT BIN není podporován touto verzí BMG");
  EXPECT_EQ(Refusal([&] { s.Client.smRetrieveAut(true); }), "-1: Příkaz RETRIEVE AUT není podporován touto verzí BMG");
  EXPECT_EQ(s.Gateway.GetReceived().size(), sent);
  EXPECT_EQ(s.Client.smCount(), 0);  // a 1.00 command goes through
  TRetrieveItems items;
  s.Client.smRetrieveAll(items);  // and so does a 1.10 one
  EXPECT_TRUE(s.Gateway.GetViolations().empty()) << s.Gateway.GetViolations().front();
}

TEST_F(BMGClient, SubmitSendsTheParametersInTheGatewaysOrder) {
  C.Open();
  const std::size_t from = G.GetReceived().size();
  C.smSubmit("123", "ab", 1, 2, 3, 300, 40);
  C.smSubmit("123", "caf\xE9\tend");  // free text through Strip8bit
  C.smSubmitBin("+420123", std::string("\x01\xAB", 2), 4);
  EXPECT_EQ(S.ReceivedSince(from), (std::vector<std::string>{
                                       "03\t123\tab\t0001\t0300\t0003\t0002\t0040\t",
                                       "03\t123\tcaf  end\t0000\t0000\t0000\t0000\t0000\t",
                                       "31\t+420123\t01AB\t0004\t0000\t0000\t0000\t0000\t",
                                   }));
  EXPECT_EQ(Refusal([&] { C.smSubmit("12x", "ab"); }), "3061: Cílové číslo namá odpovídající formát (3061)");
  EXPECT_EQ(Refusal([&] { C.smSubmit("123", ""); }), "3091: Obsah SM je prázdný (3091)");
  EXPECT_EQ(Refusal([&] { C.smSubmit("123", "ab", 250); }), "3051: Neplatné DCS (3051)");
  G.NakNext(31, 3099);
  EXPECT_EQ(Refusal([&] { C.smSubmitBin("123", "x"); }),
            "3099: Nepovolený submit, submit byl proveden příliš rychle (3099)");
  G.NakNext(3, 4711);
  EXPECT_EQ(Refusal([&] { C.smSubmit("123", "ab"); }), "4711: Neznámá chyba: 4711");
  // A submit to a user's name lands in that user's store.
  C.smSubmit(test::kBMGUser, "to myself");
  ASSERT_EQ(G.GetStore(test::kBMGUser).size(), 1u);
  EXPECT_EQ(G.GetStore(test::kBMGUser)[0].Text, "to myself");
}

TEST_F(BMGClient, SubmitToAProfile) {
  G.SetProfile(test::kBMGUser, "team", {"111", "222"});
  C.Open();
  EXPECT_EQ(C.smSubmitProfile("team", "hello"), 2);
  EXPECT_EQ(C.smSubmitProfileBin("team", "\x7F"), 2);
  EXPECT_EQ(S.ReceivedSince(G.GetReceived().size() - 1)[0], "32\tteam\t7F\t0000\t0000\t0000\t0000\t0000\t");
  G.NakNext(30, 2);
  EXPECT_EQ(C.smSubmitProfile("team", "hello"), 2);  // a code up to 3000 is a result, not an error
  EXPECT_EQ(Refusal([&] { C.smSubmitProfile("nobody", "hello"); }), "3021: Profil nebyl nalezen (3021)");
  G.NakNext(32, 3071);
  EXPECT_EQ(Refusal([&] { C.smSubmitProfileBin("team", "x"); }),
            "3071: Počet zpracovávaných SM momentálně překročen (3071)");
  G.NakNext(30, 3001);  // the number submit's own code is unknown here
  EXPECT_EQ(Refusal([&] { C.smSubmitProfile("team", "x"); }), "3001: Neznámá chyba: 3001");
}

TEST_F(BMGClient, RetrieveCountAndDeleteTheStore) {
  G.ArriveMany(test::kBMGUser, {{.OA = "111", .Text = "one", .Param5 = 513, .Param6 = 7},
                            {.OA = "222", .Text = "C3A9", .Binary = true},
                            {.OA = "333", .Text = "three"},
                            {.OA = "444", .Text = "four"}});
  C.Open();
  EXPECT_EQ(C.smCount(), 4);
  std::unique_ptr<TRetrieveItem> first = C.smRetrieve();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->OA, "111");
  EXPECT_EQ(first->DA, test::kBMGUser);
  EXPECT_EQ(first->Text, "one");
  EXPECT_EQ(DateTimeToStr(first->Time), "2027-01-02 03:04:05");
  EXPECT_FALSE(first->Binary);
  EXPECT_EQ(first->Param5High, 2);
  EXPECT_EQ(first->Param5Low, 1);
  EXPECT_EQ(first->Param6, 7);
  TRetrieveItems items;
  items.Add()->OA = "already there";
  C.smRetrieveAll(items);
  ASSERT_EQ(items.GetCount(), 4);
  EXPECT_TRUE(items.GetItem(1)->Binary);
  EXPECT_EQ(items.GetItem(1)->Text, "\xC3\xA9");
  EXPECT_EQ(items.GetItem(3)->OA, "444");
  EXPECT_EQ(C.smRetrieve(), nullptr);  // NAK 5001: nothing waits
  G.Arrive(test::kBMGUser, TBMGSimMessage{.OA = "555", .Text = "five"});
  EXPECT_EQ(C.smDeleteAll(), 1);
  EXPECT_EQ(C.smCount(), 0);

  G.NakNext(51, 5011);
  EXPECT_EQ(Refusal([&] { C.smCount(); }), "5011: Funkce není povolena (5011)");
  G.NakNext(52, 5001);
  EXPECT_EQ(Refusal([&] { C.smDeleteAll(); }), "5001: Dočasná chyba BMG (5001)");
  G.NakNext(5, 5011);
  EXPECT_EQ(Refusal([&] { C.smRetrieve(); }), "5011: Funkce není povolena (5011)");
  // Items added before an error stay.
  G.ArriveMany(test::kBMGUser, {{.OA = "666", .Text = "six"}, {.OA = "777", .Text = "seven"}});
  G.NakNext(0, 5021);
  items.Clear();
  EXPECT_EQ(Refusal([&] { C.smRetrieveAll(items); }), "5021: Již je aktivní funkce automatického doručení (5021)");
  EXPECT_EQ(items.GetCount(), 1);
  EXPECT_TRUE(G.GetViolations().empty()) << G.GetViolations().front();
}

TEST(BMGRetrieveItem, FieldsFromTheParameters) {
  TBMGClient client;
  struct Case {
    TBMGParams Params;
    std::string Text;
    bool Binary;
    int High, Low, Param6;
  };
  const Case cases[] = {
      {.Params = {"oa", "da", "hi", "2027-01-02 03:04:05"}, .Text = "hi", .Binary = false, .High = 0, .Low = 0, .Param6 = 0},
      {.Params = {"oa", "da", "4142", "2027-01-02", "1", "0513"}, .Text = "AB", .Binary = true, .High = 2, .Low = 1, .Param6 = 0},
      {.Params = {"oa", "da", "4142", "2027-01-02", "0", "x", "65535"}, .Text = "4142", .Binary = false, .High = 0, .Low = 0, .Param6 = 65535},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TRetrieveItem> item = client.RetrieveItem(c.Params);
    EXPECT_EQ(item->OA, "oa");
    EXPECT_EQ(item->DA, "da");
    EXPECT_EQ(item->Text, c.Text);
    EXPECT_EQ(item->Binary, c.Binary);
    EXPECT_EQ(item->Param5High, c.High);
    EXPECT_EQ(item->Param5Low, c.Low);
    EXPECT_EQ(item->Param6, c.Param6);
  }
  EXPECT_THROW(client.RetrieveItem(TBMGParams{"oa", "da", "x", "yesterday"}), EConvertError);
  EXPECT_THROW(client.RetrieveItem(TBMGParams{"oa"}), EConvertError);
}

TEST_F(BMGClient, ProfilesAndTheirMembers) {
  C.Open();
  C.smNewProfile("team", "111");
  C.smNewUser("team", "222");
  C.smCopyProfile("team", "copy");
  C.smNewProfile("extra", "333");
  C.smAppendProfile("copy", "extra");
  EXPECT_EQ(S.ReceivedSince(G.GetReceived().size() - 1)[0], "79\textra\tcopy\t");  // the second profile first
  TStringList list;
  C.smGetProfiles(list);
  EXPECT_EQ(list.GetCommaText(), "copy,extra,team");
  C.smGetUsers("copy", list);
  EXPECT_EQ(list.GetCommaText(), "111,222,333");
  EXPECT_EQ(C.smUserCount("copy"), 3);
  EXPECT_TRUE(C.smUserExists("copy", "333"));
  EXPECT_FALSE(C.smUserExists("copy", "999"));  // NAK 7031 is a result
  C.smDeleteUser("copy", "333");
  C.smDeleteProfile("extra");
  C.smGetProfiles(list);
  EXPECT_EQ(list.GetCommaText(), "copy,team");
  C.smDeleteProfile("copy");
  C.smDeleteProfile("team");
  C.smGetProfiles(list);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_TRUE(G.GetViolations().empty()) << G.GetViolations().front();
}

TEST_F(BMGClient, ProfileRefusals) {
  G.SetProfile(test::kBMGUser, "team", {"111"});
  G.SetProfile(test::kBMGUser, "big", std::vector<std::string>(1000, "1"));
  C.Open();
  struct Case {
    std::function<void()> Operation;
    std::string Expected;
  };
  TStringList list;
  const Case cases[] = {
      {[&] { C.smNewProfile("team", "1"); }, "7011: Profil s tímto jménem už existuje (7011)"},
      {[&] { C.smNewProfile("new", "abc"); }, "7061: Cílové číslo nemá odpovídající formát (7061)"},
      {[&] { C.smDeleteProfile("none"); }, "7021: Profil nebyl nalezen (7021)"},
      {[&] { C.smCopyProfile("none", "x"); }, "7021: Profil nebyl nalezen (7021)"},
      {[&] { C.smCopyProfile("team", "big"); }, "7011: Profil s tímto jménem už existuje (7011)"},
      {[&] { C.smAppendProfile("none", "team"); }, "7021: Profil nebyl nalezen (7021)"},
      {[&] { C.smAppendProfile("team", "none"); }, "7071: Profile pro připojení nebyl nalezen (7071)"},
      {[&] { C.smAppendProfile("team", "team"); }, "7081: Profil a profil pro připojení mají stejné jméno (7081)"},
      {[&] { C.smAppendProfile("big", "team"); }, "7051: Výsledný profil by byl příliš velký (max. 1000 záznamů) (7051)"},
      {[&] { C.smNewUser("team", "111"); }, "7041: Záznam již existuje (7041)"},
      {[&] { C.smNewUser("none", "111"); }, "7021: Profil nebyl nalezen (7021)"},
      {[&] { C.smNewUser("big", "2"); }, "7051: Výsledný profil by byl příliš velký (max. 1000 záznamů) (7051)"},
      {[&] { C.smDeleteUser("team", "999"); }, "7031: Záznam nebyl nalezen (7031)"},
      {[&] { C.smUserExists("none", "1"); }, "7021: Profil nebyl nalezen (7021)"},
      {[&] { C.smUserCount("none"); }, "7021: Profil nebyl nalezen (7021)"},
      {[&] { C.smGetUsers("none", list); }, "7021: Profil nebyl nalezen (7021)"},
      {[&] { G.NakNext(70, 7001); C.smGetProfiles(list); }, "7001: Neznámá chyba: 7001"},
      {[&] { G.NakNext(71, 7001); C.smNewProfile("p", "1"); }, "7001: Obecná chyba při práci s profilem (7001)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.Operation), c.Expected);
  EXPECT_TRUE(G.GetViolations().empty()) << G.GetViolations().front();
}

TEST_F(BMGClient, ParametersThatWouldChangeTheDatagramAreRefusedBeforeSending) {
  C.Open();
  const std::size_t sent = G.GetReceived().size();
  for (const char* bad : {"a\tb", "a\x02", "a\x03"})
    EXPECT_EQ(Refusal([&] { C.smNewProfile(bad, "1"); }).substr(0, 4), "-1: ") << bad;
  EXPECT_EQ(Refusal([&] { C.smNewUser("team", "1\t2"); }),
            "-1: Parameter 1 of BMG command 74 must not hold TAB, STX or ETX: they would change the datagram");
  EXPECT_EQ(G.GetReceived().size(), sent);
}

TEST_F(BMGClient, AutomaticDeliveryLosesNothing) {
  G.Arrive(test::kBMGUser, TBMGSimMessage{.OA = "100", .Text = "waiting"});
  std::vector<std::unique_ptr<TRetrieveItem>> got;
  C.OnRxCommand = [&](TObject*, const std::string& cmd) {
    std::uint8_t code = 0;
    TBMGParams params;
    TBMG::RetrieveParams(cmd, code, params);
    if (code == 69) got.push_back(C.RetrieveItem(params));
  };
  C.Open();
  C.smRetrieveAut(true);
  EXPECT_TRUE(C.AutoDelivery);
  std::vector<TBMGSimMessage> burst;
  for (int i = 1; i <= 5; ++i) burst.push_back({.OA = std::to_string(100 + i), .Text = "burst " + std::to_string(i)});
  G.ArriveMany(test::kBMGUser, burst);
  ASSERT_TRUE(PumpUntil([&] { return got.size() >= 6; }));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)]->OA, std::to_string(100 + i));
  EXPECT_EQ(got[5]->Text, "burst 5");
  ASSERT_TRUE(PumpUntil([&] { return G.GetDeliveredAcks() == 6; }));
  const std::vector<std::string> received = G.GetReceived();
  EXPECT_EQ(std::count(received.begin(), received.end(), "00\t69\t0000\t"), 6);
  // While automatic delivery is on the gateway refuses RETRIEVE.
  EXPECT_EQ(Refusal([&] { C.smRetrieve(); }), "5021: Již je aktivní funkce automatického doručení (5021)");
  C.smRetrieveAut(false);
  EXPECT_FALSE(C.AutoDelivery);
  G.NakNext(59, 5001);
  EXPECT_EQ(Refusal([&] { C.smRetrieveAut(true); }), "5001: Dočasná chyba BMG (5001)");
  EXPECT_FALSE(C.AutoDelivery);
  EXPECT_TRUE(G.GetViolations().empty()) << G.GetViolations().front();
}

TEST_F(BMGClient, PasswordChangeAndNoPasswordInAnyLogOrError) {
  C.Open();
  C.smChangePassword("Nove-heslo-77");
  EXPECT_EQ(G.GetPassword(test::kBMGUser), "Nove-heslo-77");
  EXPECT_EQ(C.GetParams().GetValue("PASSWORD"), "Nove-heslo-77");
  G.NakNext(10, 1091);
  const std::string refused = Refusal([&] { C.smChangePassword("Treti-heslo-99"); });
  EXPECT_EQ(refused, "1091: Chyba hesla (1091)");
  G.NakNext(53, 1081);
  EXPECT_EQ(Refusal([&] { C.smDCSEnable(1); }), "1081: Chyba při změně hesla (1081)");
  C.Close();
  // Log in again with the new password, once refused (bad password) and once accepted.
  C.GetParams().SetValue("PASSWORD", "Spatne-heslo-00");
  EXPECT_EQ(Refusal([&] { C.Open(); }), "1: Chybné heslo\r");
  C.GetParams().SetValue("PASSWORD", "Nove-heslo-77");
  C.Open();
  C.Close();

  const std::string log = S.Log.All();
  for (const char* secret : {test::kBMGPassword, "Nove-heslo-77", "Treti-heslo-99", "Spatne-heslo-00"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
  EXPECT_NE(log.find("10<TAB>**************<TAB>*************<TAB>"), std::string::npos) << log;
  // The transport's own log shows the masked datagram as well.
  EXPECT_NE(log.find("1:\x02" "01\talice\t**************\t"), std::string::npos) << log;
  EXPECT_EQ(refused.find("Treti"), std::string::npos);
}

TEST_F(BMGClient, OperationsNeedAnOpenComponent) {
  EXPECT_THROW(C.smCount(), EConnectError);
  EXPECT_THROW(C.smSubmit("1", "x"), EConnectError);
  EXPECT_FALSE(C.smTestConnection());
  EXPECT_TRUE(G.GetReceived().empty());
  TBMGClient unlinked;
  EXPECT_EQ(Refusal([&] { unlinked.Open(); }), "-1: No assigned COM device");
}

}  // namespace
}  // namespace smskit

// The text catalogue (see text.h), in its fixed order.
#include "game/text.h"

const char16_t TextTitle[] = u"Zumbelo";
const char16_t TextVersion[] = u"Ver.1.11";
const char16_t TextFontFace[] = u"Meiryo";

const char16_t TextMissingArchive[] =
    u"data.bin ファイルが見つかりませんでした。\nゲームを動作させるにはdata.bin のファイルが必要です。";
const char16_t TextGraphicsInitFailed[] =
    u"グラフィックスの初期化に失敗しました。\n"
    u"グラフィックスデバイスが対応していないか、\n"
    u"ソフトが二重起動されている可能性があります。";

namespace {

// The seven animal-data messages differ only in their trailing code digit, which equals their
// index in TextAnimalDataFailed, so an error code outside 0..6 picks no message.
const char16_t AnimalData0[] = u"アニマルデータの読み込みに失敗しました。\nエラー コード0";
const char16_t AnimalData1[] = u"アニマルデータの読み込みに失敗しました。\nエラー コード1";
const char16_t AnimalData2[] = u"アニマルデータの読み込みに失敗しました。\nエラー コード2";
const char16_t AnimalData3[] = u"アニマルデータの読み込みに失敗しました。\nエラー コード3";
const char16_t AnimalData4[] = u"アニマルデータの読み込みに失敗しました。\nエラー コード4";
const char16_t AnimalData5[] = u"アニマルデータの読み込みに失敗しました。\nエラー コード5";
const char16_t AnimalData6[] = u"アニマルデータの読み込みに失敗しました。\nエラー コード6";

}  // namespace

const char16_t* const TextAnimalDataFailed[7] = {AnimalData0, AnimalData1, AnimalData2, AnimalData3,
                                                 AnimalData4, AnimalData5, AnimalData6};

const char16_t TextSaveWriteFailed[] = u"セーブデータの書き込みに失敗しました。\nエラー コード0";
// The two read failures are told apart only by their trailing code, 0 and 1; the write failure
// also ends in code 0.
const char16_t TextSaveReadFailedMagic[] = u"セーブデータの読み込みに失敗しました。\nエラー コード0";
const char16_t TextSaveReadFailedVersion[] = u"セーブデータの読み込みに失敗しました。\nエラー コード1";

const char16_t TextTextureLoadFailed[] = u"テクスチャーデータの読み込みに失敗しました。";
const char16_t TextSoundEffectLoadFailed[] = u"効果音データの読み込みに失敗しました。";
const char16_t TextMusicLoadFailed[] = u"音楽データの読み込みに失敗しました。";

// %.0f rounds the percentage to a whole number, so a value of 99.6 already shows as 100 before
// loading has finished.
const char16_t TextLoadingFormat[] = u"読み込み中... %.0f％";

const char16_t TextTitlePrompt[] = u"Enterキーでスタート!!";
// Item i pairs with description i, so both arrays must keep the same order.
const char16_t* const TextMainMenuItems[3] = {u"ゲームスタート", u"ハイスコアランキング", u"おしまい"};
const char16_t* const TextMainMenuDescriptions[3] = {
    u"ゲームを開始します。", u"ハイスコアランキングを見ます。", u"ゲームを終了します。"};

const char16_t TextAnimalSelectPrompt[] = u"好きな動物を選んでください。";

// Rows follow GameMode order (Easy, Normal, Hard), the same order as ModeRules, so reordering one
// table means reordering the other.
const char16_t* const TextModeDescriptions[3][3] = {
    {u"やさしいモードです。", u"3ターンに1回アニマルが噴き出す。", u"アニマルの初期落下速度はゆっくり。"},
    {u"ふつうモードです。", u"2ターンに1回アニマルが噴き出す。",
     u"アニマルの初期落下速度はまあまあ速い。稀に高得点を狙えるアニマルが出現する。"},
    {u"むずかしいモードです。", u"2ターンに1回アニマルが噴き出す。稀に消すことができないブロックが出現する。",
     u"アニマルの初期落下速度はとても速い。稀に高得点を狙えるアニマルが出現する。"},
};
const char16_t* const TextModeNames[3] = {u"やさしい", u"ふつう", u"むずかしい"};

const char16_t TextRulesHeading[] = u"ルール";
const char16_t* const TextRuleLines[6] = {
    u"カーソルキーでアニマルを動かし、",
    u"同じアニマル同士をくっつけてアニマルを消そう。",
    u"アニマルが消えると上にあるアニマルが落下し、",
    u"連鎖を狙うことができるぞ。",
    u"がんがん消しまくってハイスコアを目指せ!!",
    u"Enterキーでゲームがはじまるよ♪",
};

const char16_t TextHighScoreLabel[] = u"ハイスコア";
const char16_t TextScoreLabel[] = u"スコア";
const char16_t TextNextLabel[] = u"ネクスト";
const char16_t TextLevelLabel[] = u"レベル";
const char16_t TextPinchBanner[] = u"ピンチ!!!";
const char16_t TextGameOverBanner[] = u"ゲームオーバー";

const char16_t TextRankingMenuHeading[] = u"ハイスコアランキング";
const char16_t* const TextRankingHeadings[3] = {u"ハイスコアランキング やさしいモード",
                                                u"ハイスコアランキング ふつうモード",
                                                u"ハイスコアランキング むずかしいモード"};
// Place and score are zero-padded: place 1 with score 1234 prints as 01 and 0000000000001234,
// sixteen digits, the width of ScoreCap; the score argument must be 64-bit and the six time fields
// ints, as ScoreTable holds them.
const char16_t TextRankingRowFormat[] = u"%02d位 スコア %016lld (%04d/%02d/%02d %02d:%02d:%02d)";

const char16_t TextBackWithX[] = u"Xキーで戻る";
const char16_t TextBackItem[] = u"戻る";
const char16_t TextBackWithEnter[] = u"Enterキーで戻る";

const char16_t* const TextPauseLines[4] = {u"一時停止中", u"Tabキーで一時停止解除",
                                           u"Pキーでタイトル画面へ戻る", u"(セーブデータは保存されません。)"};

// Signature parsing: every supported shape, and the texts that must not parse.
#include "engine/host/HostSignature.h"

#include <gtest/gtest.h>

#include <vector>

using engine::HostSignature;
using engine::HostType;
using engine::HostValue;

TEST(HostSignature, ParsesEverySupportedShape) {
    struct Case {
        const char* text;
        std::vector<HostType> arguments;
        HostType result;
    };
    const Case cases[] = {
        {"()V", {}, HostType::Void},
        {"(I)V", {HostType::Int}, HostType::Void},
        {"(Ljava/lang/String;)V", {HostType::String}, HostType::Void},
        {"()I", {}, HostType::Int},
        {"()Z", {}, HostType::Boolean},
        {"()D", {}, HostType::Double},
        {"()[Ljava/lang/String;", {}, HostType::StringArray},
        {"()[I", {}, HostType::IntArray},
        {"()Ljava/lang/String;", {}, HostType::String},
        {"(IZD[I[Ljava/lang/String;Ljava/lang/String;)D",
         {HostType::Int, HostType::Boolean, HostType::Double, HostType::IntArray,
          HostType::StringArray, HostType::String},
         HostType::Double},
    };
    for (const Case& c : cases) {
        const auto signature = HostSignature::parse(c.text);
        ASSERT_TRUE(signature) << c.text;
        EXPECT_EQ(signature->text(), c.text);
        EXPECT_EQ(signature->arguments(), c.arguments) << c.text;
        EXPECT_EQ(signature->result(), c.result) << c.text;
    }
}

TEST(HostSignature, RejectsMalformedAndUnsupportedTexts) {
    const char* bad[] = {
        "",
        "V",
        "()",
        "(V)V",
        "(I",
        "()VV",
        "()IV",
        "(J)V",
        "()F",
        "(Ljava/lang/Object;)V",
        "()[[I",
        "(Ljava/lang/String)V",
        "()[Ljava/lang/String",
        "(I)V ",
        " ()V",
        "()[",
        "()L",
    };
    for (const char* text : bad) {
        EXPECT_FALSE(HostSignature::parse(text)) << '"' << text << '"';
    }
}

TEST(HostSignature, AcceptsOnlyArgumentsOfItsShapes) {
    const auto signature = HostSignature::parse("(ILjava/lang/String;)V");
    ASSERT_TRUE(signature);
    const std::vector<HostValue> good = {HostValue::ofInt(1), HostValue::ofString("a")};
    const std::vector<HostValue> nullText = {HostValue::ofInt(1),
                                             HostValue::null(HostType::String)};
    const std::vector<HostValue> swapped = {HostValue::ofString("a"), HostValue::ofInt(1)};
    const std::vector<HostValue> tooFew = {HostValue::ofInt(1)};
    EXPECT_TRUE(signature->accepts(good));
    EXPECT_TRUE(signature->accepts(nullText));
    EXPECT_FALSE(signature->accepts(swapped));
    EXPECT_FALSE(signature->accepts(tooFew));
    EXPECT_FALSE(signature->accepts({}));
}

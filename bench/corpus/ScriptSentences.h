// Real sentences in every script the help is translated into, for the mixed-script benchmarks.
// Most are the first article of the Universal Declaration of Human Rights in that language;
// the accents of the French line are written as combining marks (e + U+0301), and the emoji
// line holds a skin tone, a ZWJ sequence, a flag and a VS16 heart.
// tests/richtext/fixtures/scripts.qtf holds the same sentences as a QTF page.
#pragma once

namespace corpus {

struct ScriptSentence {
    const char* language; // BCP 47 tag
    const char* script;   // what the sentence shows
    const char* text;     // UTF-8
};

inline constexpr ScriptSentence kScriptSentences[] = {
    {"en-us", "Latin",
     "All human beings are born free and equal in dignity and rights. They are endowed with "
     "reason and conscience and should act towards one another in a spirit of brotherhood."},
    {"fr-fr", "Latin with combining accents",
     "Tous les e\u0302tres humains naissent libres et e\u0301gaux en dignite\u0301 et en "
     "droits. Ils sont doue\u0301s de raison et de conscience."},
    {"el-gr", "Greek",
     "Όλοι οι άνθρωποι γεννιούνται ελεύθεροι και ίσοι στην αξιοπρέπεια και τα δικαιώματα."},
    {"ru-ru", "Cyrillic", "Все люди рождаются свободными и равными в своем достоинстве и правах."},
    {"zh-cn", "Chinese",
     "人人生而自由，在尊严和权利上一律平等。他们赋有理性和良心，并应以兄弟关系的精神相对待。"},
    {"ja-jp", "Japanese",
     "すべての人間は、生まれながらにして自由であり、かつ、尊厳と権利とについて平等である。"
     "人間は、理性と良心とを授けられており、互いに同胞の精神をもって行動しなければならない。"},
    {"ko-kr", "Korean",
     "모든 인간은 태어날 때부터 자유로우며 그 존엄과 권리에 있어 동등하다. 인간은 천부적으로 "
     "이성과 양심을 부여받았으며 서로 형제애의 정신으로 행동하여야 한다."},
    {"hi-in", "Devanagari",
     "सभी मनुष्यों को गौरव और अधिकारों के मामले में जन्मजात स्वतन्त्रता और समानता प्राप्त है। "
     "उन्हें बुद्धि और अन्तरात्मा की देन प्राप्त है और परस्पर उन्हें भाईचारे के भाव से बर्ताव "
     "करना चाहिये।"},
    {"bn-bd", "Bengali",
     "সমস্ত মানুষ স্বাধীনভাবে সমান মর্যাদা এবং অধিকার নিয়ে জন্মগ্রহণ করে। তাঁদের বিবেক এবং "
     "বুদ্ধি আছে; সুতরাং সকলেরই একে অপরের প্রতি ভ্রাতৃত্বসুলভ মনোভাব নিয়ে আচরণ করা উচিত।"},
    {"ta-in", "Tamil",
     "மனிதப் பிறவியினர் சகலரும் சுதந்திரமாகவே பிறக்கின்றனர்; அவர்கள் மதிப்பிலும், "
     "உரிமைகளிலும் சமமானவர்கள். அவர்கள் நியாயத்தையும் மனசாட்சியையும் இயற்பண்பாகப் "
     "பெற்றவர்கள்."},
    {"th-th", "Thai",
     "มนุษย์ทั้งหลายเกิดมามีอิสระและเสมอภาคกันในเกียรติศักดิ์และสิทธิ "
     "ต่างมีเหตุผลและมโนธรรม และควรปฏิบัติต่อกันด้วยเจตนารมณ์แห่งภราดรภาพ"},
    {"km-kh", "Khmer",
     "មនុស្សទាំងអស់ កើតមកមានសេរីភាព និងសមភាព ក្នុងផ្នែកសេចក្តីថ្លៃថ្នូរ និងសិទ្ធិ។ "
     "មនុស្សគ្រប់រូបមានវិចារណញ្ញាណ និងសតិសម្បជញ្ញៈ ហើយត្រូវប្រព្រឹត្តចំពោះគ្នាទៅវិញទៅមក "
     "ក្នុងស្មារតីភាតរភាព។"},
    {"lo-la", "Lao", "ມະນຸດທຸກຄົນເກີດມາມີອິດສະລະພາບ ແລະ ສະເໝີພາບກັນ."},
    {"ar-eg", "Arabic",
     "يولد جميع الناس أحرارًا متساوين في الكرامة والحقوق. وقد وهبوا عقلاً وضميرًا وعليهم أن "
     "يعامل بعضهم بعضًا بروح الإخاء."},
    {"en-us", "Emoji sequences",
     "Well done \U0001F44D\U0001F3FD! The family \U0001F468\u200d\U0001F469\u200d\U0001F467 "
     "flew to \U0001F1EB\U0001F1F7 and came back \u2764\ufe0f with photos \U0001F4F7."},
};

} // namespace corpus

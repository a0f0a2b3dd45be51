// Everyday Pinyin with the text a user expects as the first candidate:
// common words and sentences spelt out in full, and words typed by their
// initials. UTF-8.
#pragma once

// Pairs typed letters with a single expected text in three constant tables that share one row
// type, so the same loop can check each of them. A row fixes a ranking as well as a reading,
// because many spellings fit several texts.
struct pinyincase {
    // Lower-case ASCII without tones or spaces. An apostrophe marks a syllable break: xi'an is two
    // syllables, while xian can also be read as one.
    const char* letters;
    // The input line sends GBK bytes, so convert one side before comparing.
    const char* expected;
};

// Homophones make the order matter: shijian also spells 事件 and 实践, yet 时间 must come first.
inline constexpr pinyincase pinyinwords[] = {
    {"zhongguo", "中国"},      {"nihao", "你好"},    {"women", "我们"},    {"shijie", "世界"},
    {"pengyou", "朋友"},       {"xuesheng", "学生"}, {"laoshi", "老师"},   {"xuexiao", "学校"},
    {"jintian", "今天"},       {"mingtian", "明天"}, {"zuotian", "昨天"},  {"xianzai", "现在"},
    {"shijian", "时间"},       {"gongzuo", "工作"},  {"diannao", "电脑"},  {"shouji", "手机"},
    {"dianhua", "电话"},       {"beijing", "北京"},  {"shanghai", "上海"}, {"zhongwen", "中文"},
    {"yingyu", "英语"},        {"wenti", "问题"},    {"xiexie", "谢谢"},   {"duibuqi", "对不起"},
    {"meiguanxi", "没关系"},   {"keyi", "可以"},     {"xihuan", "喜欢"},   {"yinwei", "因为"},
    {"suoyi", "所以"},         {"danshi", "但是"},   {"ruguo", "如果"},    {"yijing", "已经"},
    {"tongxue", "同学"},       {"fangjian", "房间"}, {"chifan", "吃饭"},   {"shuijiao", "睡觉"},
    {"gongsi", "公司"},        {"yiyuan", "医院"},   {"tianqi", "天气"},   {"dongxi", "东西"},
    {"mama", "妈妈"},          {"baba", "爸爸"},     {"pinyin", "拼音"},   {"jisuanji", "计算机"},
    {"zhongguoren", "中国人"}, {"xi'an", "西安"},    {"renmin", "人民"},   {"zaijian", "再见"},
    {"shenghuo", "生活"},      {"kaishi", "开始"},
};

// No separators are given, so syllable breaks must be found from the letters, and context has to
// settle homophones such as 他 and 她 for ta.
inline constexpr pinyincase pinyinsentences[] = {
    {"nihaoshijie", "你好世界"},
    {"woshixuesheng", "我是学生"},
    {"jintiantianqihenhao", "今天天气很好"},
    {"woaizhongguo", "我爱中国"},
    {"tashiwodepengyou", "他是我的朋友"},
    {"wobuzhidao", "我不知道"},
    {"nizaiganshenme", "你在干什么"},
    {"xiexienidebangzhu", "谢谢你的帮助"},
    {"mingtianjian", "明天见"},
    {"woxiangheshui", "我想喝水"},
    {"zheshishenme", "这是什么"},
    {"womenzoule", "我们走了"},
    {"taquxuexiaole", "他去学校了"},
    {"wohenhao", "我很好"},
    {"nishinaliren", "你是哪里人"},
    {"xianzaijidianle", "现在几点了"},
    {"woyaoqushanghai", "我要去上海"},
    {"zhegewentihennan", "这个问题很难"},
    {"dajiahao", "大家好"},
    {"wozaijiali", "我在家里"},
    {"tamenshilaoshi", "他们是老师"},
    {"jintianxingqiji", "今天星期几"},
    {"wodeshoujihuaile", "我的手机坏了"},
    {"woxuexizhongwen", "我学习中文"},
    {"womenyiqiquchifan", "我们一起去吃饭"},
};

// One letter stands for each character, even where the syllable starts with zh or sh: zhrmghg is
// z-h-r-m-g-h-g, seven letters for seven characters, with h for 华. Short rows are ambiguous, as sj
// also fits 世界 and 手机.
inline constexpr pinyincase pinyininitials[] = {
    {"wm", "我们"}, {"zgr", "中国人"}, {"bjdx", "北京大学"}, {"nh", "你好"},
    {"xs", "学生"}, {"ls", "老师"},    {"jt", "今天"},       {"py", "朋友"},
    {"sj", "时间"}, {"dn", "电脑"},    {"gz", "工作"},       {"zg", "中国"},
    {"dj", "大家"}, {"xz", "现在"},    {"yj", "已经"},       {"ky", "可以"},
    {"ds", "但是"}, {"sy", "所以"},    {"wt", "问题"},       {"zhrmghg", "中华人民共和国"},
};

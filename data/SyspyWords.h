#pragma once

// Words whose characters read otherwise in them than alone, with the reading
// of every character: common trade words and place names. A word is matched
// longest first, so a longer word here wins over a shorter one inside it.
// One word a line: the word, then one syllable per character.
inline constexpr char16_t PyWordTable[] = uR"(
重庆 chong qing
厦门 xia men
长城 chang cheng
长江 chang jiang
长沙 chang sha
长春 chang chun
长安 chang an
长治 chang zhi
长白山 chang bai shan
西藏 xi zang
成都 cheng du
首都 shou du
都市 du shi
都会 du hui
古都 gu du
京都 jing du
都城 du cheng
都江堰 du jiang yan
六安 lu an
蚌埠 beng bu
东莞 dong guan
台州 tai zhou
天台 tian tai
番禺 pan yu
铅山 yan shan
乐清 yue qing
单县 shan xian
尉氏 yu shi
洪洞 hong tong
浚县 xun xian
荥阳 xing yang
黄陂 huang pi
郫县 pi xian
东阿 dong e
阿胶 e jiao
柏林 bo lin
秘鲁 bi lu
朝鲜 chao xian
沈阳 shen yang
吐蕃 tu bo
会稽 kuai ji
空调 kong tiao
调料 tiao liao
调味 tiao wei
调味品 tiao wei pin
调整 tiao zheng
调节 tiao jie
调和 tiao he
调试 tiao shi
调价 tiao jia
调色 tiao se
调解 tiao jie
协调 xie tiao
强调 qiang diao
调查 diao cha
调研 diao yan
调度 diao du
调动 diao dong
调拨 diao bo
调拨单 diao bo dan
调货 diao huo
调运 diao yun
调任 diao ren
调职 diao zhi
调令 diao ling
调换 diao huan
调包 diao bao
调出 diao chu
调入 diao ru
调用 diao yong
调集 diao ji
调档 diao dang
借调 jie diao
外调 wai diao
音调 yin diao
声调 sheng diao
单调 dan diao
语调 yu diao
曲调 qu diao
腔调 qiang diao
格调 ge diao
论调 lun diao
调子 diao zi
会计 kuai ji
会计师 kuai ji shi
财会 cai kuai
人参 ren shen
海参 hai shen
党参 dang shen
西洋参 xi yang shen
参差 cen ci
行李 xing li
行李箱 xing li xiang
自行车 zi xing che
旅行 lu xing
旅行社 lu xing she
进行 jin xing
运行 yun xing
执行 zhi xing
行政 xing zheng
行为 xing wei
行动 xing dong
发行 fa xing
流行 liu xing
步行 bu xing
航行 hang xing
行程 xing cheng
可行 ke xing
行人 xing ren
行驶 xing shi
行走 xing zou
品行 pin xing
行星 xing xing
通行 tong xing
平行 ping xing
试行 shi xing
行销 xing xiao
行车 xing che
举行 ju xing
实行 shi xing
施行 shi xing
推行 tui xing
盛行 sheng xing
风行 feng xing
出行 chu xing
行使 xing shi
履行 lu xing
例行 li xing
言行 yan xing
先行 xian xing
游行 you xing
行军 xing jun
修行 xiu xing
五行 wu xing
行书 xing shu
银行 yin hang
行业 hang ye
行情 hang qing
行长 hang zhang
行家 hang jia
同行 tong hang
商行 shang hang
车行 che hang
成长 cheng zhang
生长 sheng zhang
增长 zeng zhang
校长 xiao zhang
厂长 chang zhang
董事长 dong shi zhang
部长 bu zhang
局长 ju zhang
市长 shi zhang
县长 xian zhang
村长 cun zhang
家长 jia zhang
班长 ban zhang
组长 zu zhang
科长 ke zhang
处长 chu zhang
队长 dui zhang
院长 yuan zhang
社长 she zhang
所长 suo zhang
站长 zhan zhang
店长 dian zhang
镇长 zhen zhang
乡长 xiang zhang
会长 hui zhang
船长 chuan zhang
机长 ji zhang
学长 xue zhang
师长 shi zhang
兄长 xiong zhang
长辈 zhang bei
长大 zhang da
长老 zhang lao
重复 chong fu
重新 chong xin
重叠 chong die
重阳 chong yang
重逢 chong feng
重建 chong jian
重组 chong zu
重印 chong yin
重做 chong zuo
重申 chong shen
重启 chong qi
重播 chong bo
双重 shuang chong
重量 zhong liang
藏族 zang zu
藏药 zang yao
藏青 zang qing
藏獒 zang ao
宝藏 bao zang
音乐 yin yue
乐器 yue qi
乐队 yue dui
乐团 yue tuan
声乐 sheng yue
器乐 qi yue
乐曲 yue qu
民乐 min yue
乐谱 yue pu
便宜 pian yi
出差 chu chai
差旅 chai lu
差旅费 chai lu fei
邮差 you chai
差错 cha cuo
差距 cha ju
差异 cha yi
差价 cha jia
差额 cha e
供给 gong ji
补给 bu ji
给予 ji yu
自给 zi ji
效率 xiao lu
利率 li lu
汇率 hui lu
税率 shui lu
比率 bi lu
频率 pin lu
功率 gong lu
概率 gai lu
率领 shuai ling
直率 zhi shuai
坦率 tan shuai
草率 cao shuai
还款 huan kuan
归还 gui huan
还原 huan yuan
还贷 huan dai
偿还 chang huan
还债 huan zhai
退还 tui huan
返还 fan huan
传记 zhuan ji
自传 zi zhuan
对称 dui chen
称心 chen xin
相称 xiang chen
投降 tou xiang
角色 jue se
主角 zhu jue
配角 pei jue
卡子 qia zi
关卡 guan qia
没收 mo shou
淹没 yan mo
出没 chu mo
埋没 mai mo
模样 mu yang
模具 mu ju
模板 mu ban
模子 mu zi
湖泊 hu po
血泊 xue po
勉强 mian qiang
倔强 jue jiang
亲家 qing jia
猪圈 zhu juan
羊圈 yang juan
色子 shai zi
掉色 diao shai
要塞 yao sai
塞外 sai wai
闭塞 bi se
堵塞 du se
阻塞 zu se
瓶塞 ping sai
塞子 sai zi
反省 fan xing
省亲 xing qin
盛饭 cheng fan
游说 you shui
提防 di fang
轧钢 zha gang
朝阳 chao yang
朝气 zhao qi
朝夕 zhao xi
朝霞 zhao xia
今朝 jin zhao
仿佛 fang fu
大夫 dai fu
单于 chan yu
埋怨 man yuan
弄堂 long tang
里弄 li long
奇数 ji shu
标识 biao zhi
似的 shi de
恐吓 kong he
校对 jiao dui
校正 jiao zheng
校准 jiao zhun
校验 jiao yan
学校 xue xiao
呼吁 hu yu
涨价 zhang jia
着急 zhao ji
着火 zhao huo
仔细 zi xi
仔猪 zi zhu
牛仔 niu zai
牛仔裤 niu zai ku
钻石 zuan shi
茄子 qie zi
番茄 fan qie
雪茄 xue jia
萝卜 luo bo
粘贴 zhan tie
拓片 ta pian
栅栏 zha lan
咖喱 ga li
咖啡 ka fei
呢子 ni zi
毛呢 mao ni
呢绒 ni rong
膀胱 pang guang
兴奋 xing fen
尾巴 wei ba
乾坤 qian kun
薄荷 bo he
熨斗 yun dou
地方 di fang
大厦 da sha
广厦 guang sha
数据 shu ju
银行卡 yin hang ka
一行 yi xing
发票 fa piao
地板 di ban
地产 di chan
房地产 fang di chan
长度 chang du
长期 chang qi
长途 chang tu
)";

// Surnames whose reading differs from the character's reading elsewhere;
// used only at the start of a person's name.
inline constexpr char16_t PySurnameTable[] = uR"(
尉迟 yu chi
万俟 mo qi
长孙 zhang sun
单于 chan yu
澹台 tan tai
曾 zeng
单 shan
解 xie
仇 qiu
查 zha
区 ou
翟 zhai
覃 qin
朴 piao
缪 miao
员 yun
盖 ge
乐 yue
种 chong
秘 bi
召 shao
折 she
尉 yu
繁 po
柏 bai
沈 shen
贲 ben
黑 he
宓 fu
祭 zhai
谌 chen
乜 nie
句 gou
隗 wei
重 chong
)";

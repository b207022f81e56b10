#pragma once

// Words whose characters read otherwise in them than alone, with the reading
// of every character: common trade words and place names. A name is split
// into these words by the longest matches, forward and backward, keeping the
// split with fewer pieces. One word a line: the word, then one syllable per
// character; lines sorted by the word's code points (a test checks).
inline constexpr char16_t PyWordTable[] = uR"(
一行 yi xing
东莞 dong guan
东阿 dong e
丹参 dan shen
主角 zhu jue
举行 ju xing
乐亭 lao ting
乐器 yue qi
乐团 yue tuan
乐山 le shan
乐曲 yue qu
乐清 yue qing
乐谱 yue pu
乐队 yue dui
乐陵 le ling
乡长 xiang zhang
乾坤 qian kun
五行 wu xing
京都 jing du
亲家 qing jia
亳州 bo zhou
人参 ren shen
什邡 shi fang
今朝 jin zhao
仔猪 zi zhu
仔细 zi xi
仿佛 fang fu
会稽 kuai ji
会计 kuai ji
会计师 kuai ji shi
会长 hui zhang
传记 zhuan ji
似的 shi de
例行 li xing
供给 gong ji
便宜 pian yi
修行 xiu xing
倔强 jue jiang
借调 jie diao
偿还 chang huan
兄长 xiong zhang
先行 xian xing
党参 dang shen
六合 lu he
六安 lu an
关卡 guan qia
兴奋 xing fen
内行 nei hang
出差 chu chai
出没 chu mo
出行 chu xing
利率 li lu
功率 gong lu
勉强 mian qiang
包扎 bao za
协调 xie tiao
单于 chan yu
单县 shan xian
单调 dan diao
卡子 qia zi
厂长 chang zhang
厦华 xia hua
厦门 xia men
县长 xian zhang
参差 cen ci
参片 shen pian
参茸 shen rong
双重 shuang chong
反省 fan xing
发票 fa piao
发行 fa xing
古都 gu du
可行 ke xing
台州 tai zhou
同行 tong hang
吐蕃 tu bo
呢子 ni zi
呢绒 ni rong
呼吁 hu yu
咖啡 ka fei
咖喱 ga li
品行 pin xing
商行 shang hang
器乐 qi yue
地产 di chan
地方 di fang
地板 di ban
坦率 tan shuai
埋怨 man yuan
埋没 mai mo
堵塞 du se
塞外 sai wai
塞子 sai zi
增长 zeng zhang
声乐 sheng yue
声调 sheng diao
处长 chu zhang
外调 wai diao
大厦 da sha
大夫 dai fu
天台 tian tai
太子参 tai zi shen
奇数 ji shu
学校 xue xiao
学长 xue zhang
宝藏 bao zang
实行 shi xing
家长 jia zhang
对称 dui chen
尉氏 yu shi
尾巴 wei ba
局长 ju zhang
履行 lu xing
差价 cha jia
差异 cha yi
差旅 chai lu
差旅费 chai lu fei
差距 cha ju
差错 cha cuo
差额 cha e
市长 shi zhang
师长 shi zhang
平行 ping xing
广厦 guang sha
店长 dian zhang
弄堂 long tang
强调 qiang diao
归还 gui huan
恐吓 kong he
成都 cheng du
成长 cheng zhang
房地产 fang di chan
所长 suo zhang
扎啤 zha pi
执行 zhi xing
投降 tou xiang
拓片 ta pian
掉色 diao shai
推行 tui xing
提防 di fang
效率 xiao lu
数据 shu ju
施行 shi xing
旅行 lu xing
旅行社 lu xing she
曲调 qu diao
曾家 zeng jia
曾氏 zeng shi
曾都 zeng du
朝夕 zhao xi
朝天门 chao tian men
朝气 zhao qi
朝阳 chao yang
朝霞 zhao xia
朝鲜 chao xian
朴素 pu su
机长 ji zhang
村长 cun zhang
柏林 bo lin
栅栏 zha lan
标识 biao zhi
校准 jiao zhun
校对 jiao dui
校正 jiao zheng
校长 xiao zhang
校验 jiao yan
格调 ge diao
概率 gai lu
模具 mu ju
模子 mu zi
模板 mu ban
模样 mu yang
步行 bu xing
比率 bi lu
毛呢 mao ni
民乐 min yue
汇率 hui lu
沈阳 shen yang
没收 mo shou
洪洞 hong tong
流行 liu xing
浚县 xun xian
海参 hai shen
涡阳 guo yang
涨价 zhang jia
淹没 yan mo
游行 you xing
游说 you shui
湖泊 hu po
熨斗 yun dou
牛仔 niu zai
牛仔裤 niu zai ku
牟平 mu ping
猪圈 zhu juan
率领 shuai ling
班长 ban zhang
琴行 qin hang
瓶塞 ping sai
生长 sheng zhang
番禺 pan yu
番茄 fan qie
盛行 sheng xing
盛饭 cheng fan
直率 zhi shuai
相称 xiang chen
省亲 xing qin
着急 zhao ji
着火 zhao huo
社长 she zhang
科长 ke zhang
秘鲁 bi lu
称心 chen xin
税率 shui lu
空调 kong tiao
站长 zhan zhang
粘贴 zhan tie
繁峙 fan shi
组长 zu zhang
给予 ji yu
羊圈 yang juan
腔调 qiang diao
膀胱 pang guang
自传 zi zhuan
自给 zi ji
自行车 zi xing che
航行 hang xing
船长 chuan zhang
色子 shai zi
茄子 qie zi
草率 cao shuai
荥阳 xing yang
药行 yao hang
莘县 shen xian
萝卜 luo bo
董事长 dong shi zhang
薄荷 bo he
藏族 zang zu
藏獒 zang ao
藏红花 zang hong hua
藏药 zang yao
藏青 zang qing
藏香 zang xiang
蚌埠 beng bu
血泊 xue po
行业 hang ye
行为 xing wei
行书 xing shu
行人 xing ren
行使 xing shi
行军 xing jun
行动 xing dong
行唐 xing tang
行家 hang jia
行情 hang qing
行政 xing zheng
行星 xing xing
行李 xing li
行李箱 xing li xiang
行知 xing zhi
行程 xing cheng
行者 xing zhe
行货 hang huo
行走 xing zou
行车 xing che
行销 xing xiao
行长 hang zhang
行驶 xing shi
补给 bu ji
西洋参 xi yang shen
西藏 xi zang
要塞 yao sai
角色 jue se
言行 yan xing
论调 lun diao
试行 shi xing
语调 yu diao
调令 diao ling
调价 tiao jia
调任 diao ren
调入 diao ru
调出 diao chu
调动 diao dong
调包 diao bao
调味 tiao wei
调味品 tiao wei pin
调和 tiao he
调子 diao zi
调度 diao du
调拨 diao bo
调拨单 diao bo dan
调换 diao huan
调整 tiao zheng
调料 tiao liao
调查 diao cha
调档 diao dang
调用 diao yong
调研 diao yan
调职 diao zhi
调色 tiao se
调节 tiao jie
调解 tiao jie
调试 tiao shi
调货 diao huo
调运 diao yun
调集 diao ji
财会 cai kuai
车行 che hang
轧钢 zha gang
运行 yun xing
返还 fan huan
还债 huan zhai
还原 huan yuan
还款 huan kuan
还贷 huan dai
进行 jin xing
退还 tui huan
通行 tong xing
邮差 you chai
部长 bu zhang
郫县 pi xian
都会 du hui
都匀 du yun
都城 du cheng
都市 du shi
都江堰 du jiang yan
配角 pei jue
里弄 li long
重做 chong zuo
重印 chong yin
重叠 chong die
重启 chong qi
重复 chong fu
重庆 chong qing
重建 chong jian
重播 chong bo
重新 chong xin
重申 chong shen
重组 chong zu
重逢 chong feng
重量 zhong liang
重阳 chong yang
钻石 zuan shi
铅山 yan shan
银行 yin hang
银行卡 yin hang ka
镇长 zhen zhang
长垣 chang yuan
长城 chang cheng
长大 zhang da
长安 chang an
长度 chang du
长春 chang chun
长期 chang qi
长江 chang jiang
长沙 chang sha
长治 chang zhi
长白山 chang bai shan
长老 zhang lao
长辈 zhang bei
长途 chang tu
闭塞 bi se
队长 dui zhang
阻塞 zu se
阿胶 e jiao
院长 yuan zhang
雪茄 xue jia
音乐 yin yue
音调 yin diao
频率 pin lu
风行 feng xing
首都 shou du
黄陂 huang pi
)";

// Surnames whose reading differs from the character's reading elsewhere;
// used only at the start of a person's name. Sorted as the words above.
inline constexpr char16_t PySurnameTable[] = uR"(
万俟 mo qi
乐 yue
乜 nie
仇 qiu
区 ou
单 shan
单于 chan yu
句 gou
召 shao
员 yun
宓 fu
尉 yu
尉迟 yu chi
折 she
曾 zeng
朴 piao
柏 bai
查 zha
沈 shen
澹台 tan tai
盖 ge
祭 zhai
种 chong
秘 bi
繁 po
缪 miao
翟 zhai
覃 qin
解 xie
谌 chen
贲 ben
重 chong
长孙 zhang sun
隗 wei
黑 he
)";

#pragma once

// A shop in its opening phase: goods of every costing method, a serial
// goods, a batch goods with a shelf life, a name with a quote.
inline const char* const kQcWorld = R"({
  "options": {"IsSysStat": 0, "IsFStock": 0},
  "goods": [
    {"Goodsnum": "A1", "Goodsname": "螺丝", "Py": "LS", "Units": "个", "Hstypenum": 0,
     "Hstype": "移动加权平均法", "units": [{"Units": "箱", "Fzsf": 12}]},
    {"Goodsnum": "S1", "Goodsname": "手机", "Units": "台", "Hstypenum": 0, "IsLocknumRun": 1},
    {"Goodsnum": "B1", "Goodsname": "油漆", "Units": "桶", "Hstypenum": 1, "Hstype": "分批计价法"},
    {"Goodsnum": "B2", "Goodsname": "牛奶", "Units": "盒", "Hstypenum": 1, "Bzq": 180},
    {"Goodsnum": "F1", "Goodsname": "电缆", "Units": "米", "Hstypenum": 2, "Hstype": "先进先出法"},
    {"Goodsnum": "Q1", "Goodsname": "O'Neil 扳手", "Units": "把", "Hstypenum": 0, "spec": "10%"}
  ],
  "warehouses": [{"cknum": "C1", "ckname": "一号库"}, {"cknum": "C2", "ckname": "二号库"}],
  "customers": [{"khnum": "K1", "khname": "客户"}]
})";

"""The characters that the server offers. The program has pictures of its own for the first four."""

from typing import NamedTuple


class Character(NamedTuple):
    agent_id: str
    key: str  # its folder in the media
    name: str
    female: bool
    description: str
    greeting: str


CHARACTERS = (
    Character("Af1d04e04a3c44a1c390424542794072c", "lin", "林汐", True,
              "温柔细心，总记得你上一局说过的话", "我是林汐。今天过得怎么样？慢慢说，我在听。"),
    Character("A03a809d63b42845fd1cab955c6942ac7", "lan", "小澜", True,
              "元气满满的开黑搭子，输赢都陪着你", "嗨，我是小澜！准备好了吗？我们一起上分吧！"),
    Character("A42dd024cb03e02410a33b020cb888e0b", "yu", "沈屿", False,
              "冷静的战术指挥，话不多，句句在点上", "我是沈屿。你只管往前，后面交给我。"),
    Character("Ae83995c4bc19c71aff4602d7a4fc88df", "yang", "江野", False,
              "爱笑爱闹的气氛担当，逆风也不认输", "我叫江野！别灰心，下一局一定赢回来。"),
    Character("A5c71e0b94d2f4a6883be17d60f9a2c45", "xing", "星遥", True,
              "喜欢收集彩蛋和故事的夜猫子", "晚上好，我是星遥。要听一个游戏里的小故事吗？"),
    Character("A68b3f2d7a1c94e05b7d4c8e2390f61ab", "mo", "墨川", False,
              "钻研招式的剑客，陪你练到过关为止", "在下墨川。这一关不难，我们再来一次。"),
)
